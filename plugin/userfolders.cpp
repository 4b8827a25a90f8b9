// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/userfolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vamplet {

// Returns HOME whenever it is set, even when it is set to an empty string; only an unset HOME
// falls back to the account entry.
std::string homeDirectory ()
{
	if (const char* home = std::getenv ("HOME"))
		return home;
	if (const passwd* pw = getpwuid (getuid ()))
		if (pw->pw_dir)
			return pw->pw_dir;
	return {};
}

namespace {

std::string underHome (const char* rest)
{
	std::string home = homeDirectory ();
	// An empty home gives an empty path rather than one under the root folder, and every caller
	// below checks for that.
	return home.empty () ? std::string () : home + rest;
}

} // namespace

std::string makerFolder ()
{
	return underHome ("/.tonegrove");
}
std::string settingsFolder ()
{
	return underHome ("/.tonegrove/Vamplet");
}
std::string settingsFilePath ()
{
	return underHome ("/.tonegrove/Vamplet/Vamplet.conf");
}
std::string midiAssignFilePath ()
{
	return underHome ("/.tonegrove/Flurrix3/midiassign.tab");
}

bool replaceFile (const std::string& path, const void* data, size_t size)
{
	if (path.empty () || (!data && size > 0))
		return false;
	// mkstemp overwrites the six X characters in this buffer; keeping the temporary file beside
	// the target keeps the later rename within one file system.
	std::string temp = path + ".XXXXXX";
	const int fd = mkstemp (&temp[0]);
	if (fd < 0)
		return false;
	struct stat old
	{
	};
	// Only the permission bits are copied from the existing file; a new target gets 0644 instead
	// of the owner-only mode that mkstemp creates.
	const mode_t mode = stat (path.c_str (), &old) == 0 ? (old.st_mode & 07777) : 0644;
	bool ok = fchmod (fd, mode) == 0;
	const auto* bytes = static_cast<const unsigned char*> (data);
	size_t done = 0;
	while (ok && done < size)
	{
		const ssize_t n = write (fd, bytes + done, size - done);
		if (n < 0 && errno == EINTR)
			continue;
		// A write of zero bytes counts as failure, so the loop cannot spin forever.
		ok = n > 0;
		if (ok)
			done += static_cast<size_t> (n);
	}
	ok = ok && fsync (fd) == 0;
	// close runs even after an earlier failure, so the descriptor is never leaked.
	ok = close (fd) == 0 && ok;
	ok = ok && std::rename (temp.c_str (), path.c_str ()) == 0;
	if (!ok)
		unlink (temp.c_str ());
	return ok;
}

void prepareSettingsFolder ()
{
	const std::string folder = settingsFolder ();
	if (folder.empty ())
		return;
	if (DIR* dir = opendir (folder.c_str ()))
		closedir (dir);
	else
	{
		// Both steps run: the maker's folder may exist while the product's does not.
		if (mkdir (makerFolder ().c_str (), 0775) != 0)
			std::puts ("VampletFX > Error Can't Create settings configuration folder");
		if (mkdir (folder.c_str (), 0775) != 0)
			std::puts ("VampletFX > Error Can't Create settings configuration file");
	}
	const std::string file = settingsFilePath ();
	// Opening for reading first means an existing settings file is never truncated by the "wb"
	// open.
	if (FILE* f = std::fopen (file.c_str (), "rb"))
		std::fclose (f);
	else if (FILE* created = std::fopen (file.c_str (), "wb"))
		std::fclose (created);
}

} // namespace vamplet
