// Stands in for pkexec in the tests. Installed set-user-id root, it runs the
// program named first as root the way pkexec does: in the same process,
// with the caller's descriptors 0-2 and no other, the caller's terminal and
// umask, an environment of its own with PKEXEC_UID naming the caller. The
// sanitizers' options pass too: they are the build's, not the caller's.

#include <cstdlib>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc < 2 || argv[1][0] != '/')
        return 127;
    const uid_t caller = ::getuid();
    if (::setgroups(0, nullptr) != 0 || ::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0)
        return 127;
    std::vector<std::string> environment;
    for (const char* kept :
         {"LANG", "LANGUAGE", "LC_ALL", "TERM", "COLORTERM", "SHELL", "ASAN_OPTIONS"}) {
        if (const char* value = std::getenv(kept))
            environment.push_back(std::string(kept) + '=' + value);
    }
    environment.push_back("PKEXEC_UID=" + std::to_string(caller));
    environment.push_back("HOME=/root");
    environment.push_back("USER=root");
    environment.push_back("LOGNAME=root");
    environment.push_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    ::close_range(3, ~0U, 0);
    ::execve(argv[1], argv + 1, envp.data());
    return 127;
}
