// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/settingsfile.h"

#include "plugin/userfolders.h"
#include "plugin/hiddenparameters.h"

#include <SimpleIni.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace vamplet {
namespace SettingsFile {

namespace {

constexpr const char* kSection = "Plugin";
constexpr const char* kActiveKey = "active";
constexpr const char* kSizeKey = "size";

// Reading goes through SimpleIni; key names are compared with case, as written.
struct Ini
{
	CSimpleIniCaseA ini;
	Ini () { ini.SetSpaces (false); }
	void load (const std::string& file) { ini.LoadFile (file.c_str ()); }
	std::string get (const char* key) const
	{
		const char* v = ini.GetValue (kSection, key, nullptr);
		return v ? v : "";
	}
};

std::string number (double value)
{
	char text[64];
	std::snprintf (text, sizeof (text), "%f", value);
	return text;
}

// A preferences file larger than this is not ours to rewrite.
constexpr std::streamoff kMaxFileBytes = 1 << 20;

bool isBlank (char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string trimmed (const std::string& s)
{
	size_t b = 0, e = s.size ();
	while (b < e && isBlank (s[b]))
		++b;
	while (e > b && isBlank (s[e - 1]))
		--e;
	return s.substr (b, e - b);
}

// Sets key=value in the text of an INI file. Every line of key in a "Plugin" section is
// rewritten; without one, the line joins the first "Plugin" section after its last key, or a
// new section at the end. Every other line stays byte for byte: SimpleIni would write the file
// afresh, dropping comments after the last key and lines without "=" and merging repeated
// sections.
std::string withKey (const std::string& text, const char* key, const std::string& value)
{
	const std::string eol = text.find ("\r\n") != std::string::npos ? "\r\n" : "\n";
	std::string out;
	bool inOurs = false, found = false;
	size_t insertAt = std::string::npos; // after the last key line of the first section of ours
	bool firstOursSeen = false, inFirstOurs = false;
	for (size_t pos = 0; pos < text.size ();)
	{
		size_t end = text.find ('\n', pos);
		end = end == std::string::npos ? text.size () : end + 1;
		const std::string line = text.substr (pos, end - pos);
		pos = end;
		const std::string t = trimmed (line);
		if (!t.empty () && t[0] == '[' && t.find (']') != std::string::npos)
		{
			inOurs = trimmed (t.substr (1, t.find (']') - 1)) == kSection;
			inFirstOurs = inOurs && !firstOursSeen;
			firstOursSeen = firstOursSeen || inOurs;
			out += line;
			if (inFirstOurs)
				insertAt = out.size ();
			continue;
		}
		const size_t eq = t.find ('=');
		const bool keyLine = !t.empty () && t[0] != ';' && t[0] != '#' && eq != std::string::npos;
		if (inOurs && keyLine && trimmed (t.substr (0, eq)) == key)
		{
			const size_t body = line.find_last_not_of ("\r\n");
			out +=
			    std::string (key) + "=" + value + line.substr (body == std::string::npos ? 0 : body + 1);
			found = true;
		}
		else
			out += line;
		if (inFirstOurs && keyLine)
			insertAt = out.size ();
	}
	if (found)
		return out;
	const std::string added = std::string (key) + "=" + value + eol;
	if (insertAt != std::string::npos)
	{
		// The line before may be the file's last, without a line end.
		const bool open = insertAt > 0 && out[insertAt - 1] != '\n';
		return out.insert (insertAt, (open ? eol : "") + added);
	}
	if (!out.empty () && out.back () != '\n')
		out += eol;
	return out + "[" + kSection + "]" + eol + added;
}

// Reads the file (empty when missing), sets the keys and writes it back whole.
bool update (std::initializer_list<std::pair<const char*, double>> keys)
{
	const std::string file = settingsFilePath ();
	if (file.empty ())
		return false;
	std::string text;
	std::ifstream in (file, std::ios::binary);
	if (in)
	{
		in.seekg (0, std::ios::end);
		if (in.tellg () > kMaxFileBytes)
			return false;
		in.seekg (0);
		text.assign (std::istreambuf_iterator<char> (in), {});
		if (in.bad ())
			return false;
	}
	std::string kept = text;
	for (const auto& [key, value] : keys)
		kept = withKey (kept, key, number (value));
	// Lines SimpleIni reads otherwise than line by line (a section line without "]" takes the
	// next line into its name) could hide the keys just written: then SimpleIni writes the file
	// itself, and a save it cannot read back either is reported as failed.
	auto readsBack = [&keys] (const std::string& candidate) {
		Ini ini;
		if (ini.ini.LoadData (candidate.data (), candidate.size ()) < 0)
			return false;
		for (const auto& [key, value] : keys)
			if (ini.get (key) != number (value))
				return false;
		return true;
	};
	if (!readsBack (kept))
	{
		Ini ini;
		ini.ini.LoadData (text.data (), text.size ());
		for (const auto& [key, value] : keys)
			ini.ini.SetValue (kSection, key, number (value).c_str ());
		kept.clear ();
		if (ini.ini.Save (kept) < 0 || !readsBack (kept))
			return false;
	}
	return replaceFile (file, kept.data (), kept.size ());
}

} // namespace

std::string path ()
{
	return settingsFilePath ();
}

void read (HiddenParameters& hidden)
{
	const std::string file = path ();
	if (file.empty ())
		return;
	Ini ini;
	ini.load (file);
	const std::string active = ini.get (kActiveKey);
	if (active.empty () || std::strtod (active.c_str (), nullptr) == 0.0)
		return;
	const std::string size = ini.get (kSizeKey);
	if (!size.empty ())
		hidden.setParamValue (HiddenParameters::kViewSize, std::strtod (size.c_str (), nullptr));
}

bool saveAsDefault (double viewSize)
{
	return update ({{kActiveKey, 1.0}, {kSizeKey, viewSize}});
}

bool resetDefault ()
{
	return update ({{kActiveKey, 0.0}});
}

} // namespace SettingsFile
} // namespace vamplet
