// The program users start. When Brimlet already runs for this user, it hands
// its command line to it and ends, without loading Qt or opening a display:
// a second start is then a few system calls. Otherwise it becomes the
// resident program (installed beside it) with the same arguments, which
// runs the full single-instance election itself.
//
// It takes the short way only when it finds a primary it can trust: a
// private instance folder of our user and a listening socket whose owner
// is our user. Whenever something is unusual, it leaves the decision to the
// resident program, which knows every case.
#include "platform/instanceprotocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace protocol = platform::instanceprotocol;

// The name MainApplication gives its single instance.
constexpr char instanceName[] = "brimlet";
constexpr char residentName[] = BRIMLET_RESIDENT_NAME;
// As long as the resident program's own hand-over may take.
constexpr int handOverMs = 100;

bool isOwnedFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

// The folder a primary of `instanceName` listens in, as the single instance
// works it out (the runtime folder, else the cache folder); false when it
// cannot be told for sure without making or changing anything.
bool findInstanceFolder(std::string* folder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        struct stat info = {};
        if (::stat(runtime, &info) == 0 && isOwnedFolder(info)) {
            // Qt narrows a wider runtime folder first; the resident does that.
            if ((info.st_mode & 0777) != 0700)
                return false;
            *folder = std::string(runtime) + '/' + instanceName;
            return true;
        }
        // An unusable runtime folder: the cache folder's, as below.
    }
    std::string cache;
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome && *cacheHome) {
        cache = cacheHome;
    } else {
        const char* home = std::getenv("HOME");
        cache = std::string(home && *home ? home : "/") + "/.cache";
    }
    if (cache.front() != '/')
        return false;
    struct stat info = {};
    if (::stat(cache.c_str(), &info) != 0 || !isOwnedFolder(info) || (info.st_mode & S_IWOTH))
        return false;
    *folder = cache + '/' + instanceName + protocol::fallbackFolderSuffix;
    return true;
}

// Whether `folder` is the private folder a primary made: ours, a real
// folder, closed to everybody else.
bool isPrivateFolder(const std::string& folder)
{
    struct stat info = {};
    return ::lstat(folder.c_str(), &info) == 0 && isOwnedFolder(info) && (info.st_mode & 0077) == 0;
}

std::int64_t nowMs()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until `fd` is ready for `events` or `deadline` has passed.
bool waitFor(int fd, short events, std::int64_t deadline)
{
    for (;;) {
        const std::int64_t left = deadline - nowMs();
        if (left <= 0)
            return false;
        struct pollfd entry = {fd, events, 0};
        const int ready = ::poll(&entry, 1, int(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// A socket connected to the primary listening at `path`, -1 when nobody of
// our user listens there (no socket, a socket its dead primary left).
int connectToPrimary(const std::string& path, std::int64_t deadline)
{
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            break;
        // A full backlog: the primary is busy, not gone.
        if ((errno == EAGAIN || errno == EINTR) && nowMs() < deadline) {
            ::usleep(2000);
            continue;
        }
        ::close(fd);
        return -1;
    }
    struct ucred credentials = {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        credentials.uid != geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void putBigEndian(std::string* out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(char((value >> shift) & 0xff));
}

// Hands `message` to the primary connected on `fd` at `connectedAt`, as the
// resident program's own hand-over does; null when it was delivered, else
// why not. The frame goes whole: a primary drops one cut short, so its
// sending is not ended by `deadline` but goes on while the primary takes it,
// for as long as the primary gives a peer. Its answer is awaited until
// `deadline`: a primary that closes without one dropped the frame, one that
// has not answered by then reads the whole frame when it can.
const char* handOver(int fd, const std::string& message, std::int64_t connectedAt,
                     std::int64_t deadline)
{
    std::string frame(protocol::frameMagic, protocol::frameMagicSize);
    putBigEndian(&frame, std::uint32_t(::getpid()));
    putBigEndian(&frame, std::uint32_t(message.size()));
    frame += message;
    const std::int64_t frameDeadline = connectedAt + protocol::peerTimeoutMs;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, frameDeadline))
                return "the running instance did not take it in time";
        } else {
            return "the running instance closed the connection";
        }
    }
    bool waited = false;
    for (;;) {
        char ack = 0;
        const ssize_t n = ::recv(fd, &ack, 1, 0);
        if (n == 1)
            return ack == protocol::ackByte ? nullptr : "the running instance refused it";
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN)
            return "the running instance dropped it";
        // Polled at least once, also when sending took the whole deadline.
        if (waited)
            return nullptr;
        waited = true;
        waitFor(fd, POLLIN, std::max(deadline, nowMs() + 1));
    }
}

// The command line as the resident program hands it over: the arguments
// (the program's name first) joined by spaces, marked as a later start's.
std::string commandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            line += ' ';
        line += argv[i];
    }
    return line + " -secondary=1";
}

std::string residentPath()
{
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return residentName;
    std::string path(self, std::size_t(n));
    return path.substr(0, path.rfind('/') + 1) + residentName;
}

} // namespace

int main(int argc, char* argv[])
{
    std::string folder;
    if (argc > 0 && findInstanceFolder(&folder) && isPrivateFolder(folder)) {
        const std::int64_t deadline = nowMs() + handOverMs;
        const int fd =
            connectToPrimary(folder + '/' + instanceName + protocol::socketSuffix, deadline);
        if (fd >= 0) {
            // A command line that did not arrive did nothing: the user is told.
            const std::string line = commandLine(argc, argv);
            if (line.size() > std::size_t(protocol::maxMessageBytes)) {
                ::close(fd);
                std::fprintf(stderr,
                             "brimlet: the command line was not handed over to the running "
                             "instance: it is %zu bytes long, more than the %d it takes\n",
                             line.size(), protocol::maxMessageBytes);
                return 1;
            }
            const char* lost = handOver(fd, line, nowMs(), deadline);
            ::close(fd);
            if (lost) {
                std::fprintf(stderr,
                             "brimlet: the command line was not handed over to the running "
                             "instance: %s\n",
                             lost);
                return 1;
            }
            return 0;
        }
    }
    const std::string resident = residentPath();
    ::execv(resident.c_str(), argv);
    std::fprintf(stderr, "brimlet: cannot start %s: %s\n", resident.c_str(), std::strerror(errno));
    return 127;
}
