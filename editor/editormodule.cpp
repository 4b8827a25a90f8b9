// SPDX-License-Identifier: GPL-3.0-or-later
// Part of the module itself: gives the controller its window when the module is entered.
#include "editor/editormaker.h"
#include "plugin/controller.h"

#include "public.sdk/source/main/moduleinit.h"

namespace {

const Steinberg::ModuleInitializer installEditor (
    [] { Steinberg::Vst::VampletController::setEditorMaker (&vamplet::makeEditor); });

} // namespace
