// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/helpopener.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vamplet {

namespace {

constexpr const char* kOpener = "xdg-open";

// The opener's full path from PATH, as the shell would find it.
std::string findOnPath (const char* program)
{
	const char* path = std::getenv ("PATH");
	if (!path)
		return {};
	std::string dirs = path;
	for (size_t start = 0; start <= dirs.size ();)
	{
		size_t end = dirs.find (':', start);
		if (end == std::string::npos)
			end = dirs.size ();
		std::string dir = dirs.substr (start, end - start);
		start = end + 1;
		if (dir.empty ())
			dir = ".";
		const std::string candidate = dir + "/" + program;
		if (access (candidate.c_str (), X_OK) == 0)
			return candidate;
	}
	return {};
}

bool unreserved (unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
	       c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

std::string fileUrl (const std::string& path)
{
	static const char hex[] = "0123456789ABCDEF";
	std::string url = "file://";
	for (unsigned char c : path)
	{
		if (unreserved (c))
			url += static_cast<char> (c);
		else
		{
			url += '%';
			url += hex[c >> 4];
			url += hex[c & 15];
		}
	}
	return url;
}

bool openDocument (const std::string& path)
{
	if (path.empty () || path[0] != '/')
		return false;
	const std::string opener = findOnPath (kOpener);
	if (opener.empty ())
		return false;
	const std::string url = fileUrl (path);
	// Everything the children need is made before fork: between fork and exec only
	// async-signal-safe calls are allowed in a threaded host.
	char* const argv[] = {const_cast<char*> (kOpener), const_cast<char*> (url.c_str ()), nullptr};
	const char* openerPath = opener.c_str ();

	const pid_t child = fork ();
	if (child < 0)
		return false;
	if (child == 0)
	{
		// The intermediate child: a new session, one more fork, and out. The opener becomes an
		// orphan that init reaps, never a zombie of the host.
		setsid ();
		const pid_t grandchild = fork ();
		if (grandchild == 0)
		{
			const int null = open ("/dev/null", O_RDWR);
			if (null >= 0)
			{
				dup2 (null, 0);
				dup2 (null, 1);
				dup2 (null, 2);
			}
			// None of the host's files (X connection, audio devices) goes with the opener.
			syscall (SYS_close_range, 3u, ~0u, 0u);
			execve (openerPath, argv, environ);
			_exit (127);
		}
		_exit (grandchild < 0 ? 1 : 0);
	}
	int status = 0;
	while (waitpid (child, &status, 0) < 0 && errno == EINTR)
	{
	}
	return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

} // namespace vamplet
