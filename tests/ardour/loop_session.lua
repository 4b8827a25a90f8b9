-- SPDX-License-Identifier: GPL-3.0-or-later
-- An Ardour session that plays a stereo region through Vamplet, made and exported by Ardour's
-- own Lua session tool on its dummy audio backend:
--
--   ardour7-lua loop_session.lua WORKDIR build [FORMAT]   a new session with the plan's automation
--   ardour7-lua loop_session.lua WORKDIR plain [FORMAT]   the same session without automation
--   ardour7-lua loop_session.lua WORKDIR export           loads the session and exports it
--
-- FORMAT is the build of Vamplet the session holds: VST3 (the default) or LV2.
-- WORKDIR holds plan.txt and the region's two mono files, ramp-L.wav and ramp-R.wav (written by
-- loop_check). The session is WORKDIR/loop/loop.ardour: the plan's tempo in 4/4, one stereo
-- track whose region covers the session range, Vamplet before the track's fader and, for
-- "build", the plan's automation points on Vamplet's parameters, played back. "export" writes
-- the session range as 32-bit float WAV to WORKDIR/export/loop.wav.
--
-- Ardour's Lua session interface cannot import audio: the region goes in the way an import
-- leaves it, as the two files in the session's audio folder, their sources, a whole-file region
-- and its copy in the track's playlist, written into the saved session file.
--
-- Each step is a process of its own: in one interpreter, closing a session and loading another,
-- or collecting Lua's garbage while session objects are about, crashes Ardour 7.3 more often
-- still than its tools crash anyway (see ardour_common.sh), with or without Vamplet in the session.

local workdir, mode, format = arg[1], arg[2], arg[3] or "VST3"
if not workdir or not (mode == "build" or mode == "plain" or mode == "export")
	or not (format == "VST3" or format == "LV2") then
	print ("usage: ardour7-lua loop_session.lua WORKDIR build|plain|export [VST3|LV2]")
	os.exit (2)
end
local name = "loop"
local sessiondir = workdir .. "/" .. name -- Ardour names the session's interchange folder after it
local exportdir = workdir .. "/export"

local function fail (...)
	print ("loop_session: " .. string.format (...))
	os.exit (1)
end

-- The plan: rate, tempo and length in samples, and automation points (sample, value, title).
local plan = { points = {} }
for line in io.lines (workdir .. "/plan.txt") do
	local key, rest = line:match ("^(%S+)%s+(.*)$")
	if key == "point" then
		local at, value, title = rest:match ("^(%d+)%s+(%S+)%s+(.+)$")
		table.insert (plan.points, { at = tonumber (at), value = tonumber (value), title = title })
	elseif key then
		plan[key] = tonumber (rest)
	end
end
if not (plan.rate and plan.tempo and plan.length) then
	fail ("plan.txt lacks the rate, the tempo or the length")
end

if not AudioEngine:set_backend ("None (Dummy)", "", "") then
	fail ("no dummy audio backend")
end

-- A new session: tempo and meter, the track, Vamplet and the automation.
local function build (automate)
	if not create_session (sessiondir, name, plan.rate) then
		fail ("cannot create a session in %s", sessiondir)
	end

	local tm = Temporal.TempoMap.fetch_writable ()
	tm:set_tempo (Temporal.Tempo (plan.tempo, plan.tempo, 4), Temporal.timepos_t (0))
	tm:set_meter (Temporal.Meter (4, 4), Temporal.timepos_t (0))
	Temporal.TempoMap.update (tm)

	local tracks = Session:new_audio_track (2, 2, nil, 1, "ramp", ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then
		fail ("no track")
	end
	-- Ardour finds a VST 3 plug-in by its name in its scan cache, an LV2 one by its URI.
	local vamplet
	if format == "LV2" then
		vamplet = ARDOUR.LuaAPI.new_plugin (Session, "https://www.tonegrove.net/plugins/vamplet",
		                                    ARDOUR.PluginType.LV2, "")
	else
		vamplet = ARDOUR.LuaAPI.new_plugin (Session, "Vamplet", ARDOUR.PluginType.VST3, "")
	end
	if vamplet:isnil () then
		fail ("Ardour does not know the %s plug-in Vamplet (is it installed, and a VST 3 scanned?)", format)
	end
	if tracks:front ():add_processor_by_index (vamplet, 0, nil, true) ~= 0 then
		fail ("cannot add Vamplet to the track")
	end

	if automate then
		local plugin = vamplet:to_plugininsert ():plugin (0)
		-- Ardour counts a plug-in's parameters among its ports: for a VST 3 every parameter is
		-- one, for an LV2 plug-in the audio and atom ports count too. Its automation calls take
		-- the parameter's place among the control ports (`which`) and the port (`id`).
		local index = {}
		local which = 0
		for id = 0, plugin:parameter_count () - 1 do
			if plugin:parameter_is_control (id) then
				index[plugin:parameter_label (id)] = { which = which, id = id }
				which = which + 1
			end
		end
		local lists = {}
		for _, p in ipairs (plan.points) do
			local param = index[p.title]
			if not param then
				fail ("Vamplet has no parameter '%s'", p.title)
			end
			if not lists[param.id] then
				local al, cl = ARDOUR.LuaAPI.plugin_automation (vamplet, param.which)
				if al:isnil () then
					fail ("no automation for '%s'", p.title)
				end
				-- Steps, not ramps: between two loop sizes lies no loop size.
				cl:set_interpolation (Evoral.InterpolationStyle.Discrete)
				lists[param.id] = cl
			end
			lists[param.id]:add (Temporal.timepos_t (p.at), p.value, false, false)
		end
		for id, _ in pairs (lists) do
			vamplet:to_automatable ()
				:automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, id), false)
				:set_automation_state (ARDOUR.AutoState.Play)
		end
	end
	Session:save_state ("", false, false, false, false, false)
end

-- The region, written into the saved session as an import leaves it.
local function addRegion ()
	local audiofiles = sessiondir .. "/interchange/" .. name .. "/audiofiles/"
	os.execute ("mkdir -p '" .. audiofiles .. "'")
	for _, file in ipairs ({ "ramp-L.wav", "ramp-R.wav" }) do
		local src = assert (io.open (workdir .. "/" .. file, "rb"))
		local dst = assert (io.open (audiofiles .. file, "wb"))
		dst:write (src:read ("a"))
		src:close ()
		dst:close ()
	end

	local path = sessiondir .. "/" .. name .. ".ardour"
	local f = assert (io.open (path, "r"))
	local xml = f:read ("a")
	f:close ()

	-- Ardour keeps times in superclock ticks, 282 240 000 a second; "a" marks audio time.
	local ticks = string.format ("a%d", plan.length * (282240000 // plan.rate))
	-- IDs far above the session's own counter, which counts up from what it saved.
	local L, R = "9000000001", "9000000002"
	local function region (id, regionname, wholefile)
		return '<Region name="' .. regionname .. '" muted="0" opaque="1" locked="0" video-locked="0"'
			.. ' automatic="0" whole-file="' .. wholefile .. '" import="1" external="0" sync-marked="0"'
			.. ' left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0"'
			.. ' start="a0" length="' .. ticks .. '@a0" position="a0" sync-position="a0"'
			.. ' ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0"'
			.. ' tags="" contents="0"'
			.. ' envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="0"'
			.. ' fade-out-active="0" scale-amplitude="1" id="' .. id .. '" type="audio"'
			.. ' first-edit="nothing" source-0="' .. L .. '" source-1="' .. R .. '" master-source-0="' .. L
			.. '" master-source-1="' .. R .. '" channels="2"/>'
	end
	local function replace (pattern, with)
		local n
		xml, n = xml:gsub (pattern, with, 1)
		if n ~= 1 then
			fail ("the saved session has no %s", pattern)
		end
	end
	local function source (id, file)
		return '<Source name="' .. file .. '" type="audio" flags="" id="' .. id
			.. '" captured-for="" channel="0" origin="" gain="1"/>'
	end
	replace ("<Sources/>", function ()
		return "<Sources>" .. source (L, "ramp-L.wav") .. source (R, "ramp-R.wav") .. "</Sources>"
	end)
	replace ("<Regions/>", function ()
		return "<Regions>" .. region ("9000000003", "ramp", "1") .. "</Regions>"
	end)
	-- Fades off: the region's edges are the session's edges, and every sample counts.
	replace ('(<Playlist [^>]*name="ramp"[^>]*)/>', function (open)
		return open .. ">" .. region ("9000000004", "ramp.1", "0") .. "</Playlist>"
	end)
	replace ("<Locations/>", function ()
		return '<Locations><Location id="9000000005" name="session" start="a0" end="' .. ticks
			.. '" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>'
	end)

	f = assert (io.open (path, "w"))
	f:write (xml)
	f:close ()
end

-- The session range to 32-bit float WAV, by an export preset of our own in the (temporary)
-- HOME's Ardour folder: Ardour's float WAV format at the session rate, no normalising, no dither.
local function export ()
	local presetid = "6c1f2e0a-6a55-4c4e-9d8e-7a2b5f0e9c31"
	local folder = assert (os.getenv ("HOME")) .. "/.config/ardour7/export"
	os.execute ("mkdir -p '" .. folder .. "'")
	local preset = assert (io.open (folder .. "/vamplet-float.preset", "w"))
	preset:write ([[<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="]] .. presetid .. [[" name="Vamplet float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
]])
	preset:close ()

	if not load_session (sessiondir, name) then
		fail ("cannot load the session")
	end
	local regions = Session:route_by_name ("ramp"):to_track ():playlist ():n_regions ()
	if regions ~= 1 then
		fail ("the track plays %d regions, not 1", regions)
	end
	local exporter = Session:simple_export ()
	exporter:set_folder (exportdir)
	exporter:set_name (name)
	exporter:set_range (0, plan.length)
	if not exporter:set_preset (presetid) then
		fail ("Ardour does not find the export preset")
	end
	if not exporter:run_export () then
		fail ("the export failed")
	end
	print ("loop_session: exported " .. exportdir .. "/" .. name .. ".wav")
end

if mode == "export" then
	-- The session stays open: the interpreter closes it as it ends.
	export ()
else
	build (mode == "build")
	close_session ()
	addRegion ()
	print ("loop_session: made " .. sessiondir .. "/" .. name .. ".ardour")
end
