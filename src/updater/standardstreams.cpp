#include "updater/standardstreams_p.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Stream
{
    bool taken = false;
    bool open = false;
    bool socket = false;
    int fd = -1;
    qint64 waitedMs = 0;
};

Stream streams[3];

// A pipe or a terminal is opened again, as a description of our own that
// does not block: O_NONBLOCK on the one we were given would change it for
// everyone who shares it. A socket is written with MSG_DONTWAIT instead; a
// file does not keep a writer waiting.
void take(int number, Stream* stream)
{
    stream->taken = true;
    struct stat given;
    if (::fstat(number, &given) != 0)
        return;
    if (S_ISSOCK(given.st_mode)) {
        stream->fd = number;
        stream->socket = true;
    } else if (S_ISFIFO(given.st_mode) || S_ISCHR(given.st_mode)) {
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(number);
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened;
        // A pipe without a reader cannot be opened: nothing would read it.
        // Opened again, a device such as /dev/ptmx could be another one.
        if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != given.st_dev ||
            opened.st_ino != given.st_ino || opened.st_rdev != given.st_rdev) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        stream->fd = fd;
    } else {
        stream->fd = number;
    }
    stream->open = true;
}

void giveUp(int number, Stream* stream)
{
    if (stream->fd != number)
        ::close(stream->fd);
    stream->fd = -1;
    stream->open = false;
}

} // namespace

bool writeStandard(int fd, const QByteArray& bytes)
{
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO)
        return false;
    Stream& stream = streams[fd];
    if (!stream.taken)
        take(fd, &stream);
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (stream.open && left > 0) {
        const ssize_t written = stream.socket
                                    ? ::send(stream.fd, data, left, MSG_DONTWAIT | MSG_NOSIGNAL)
                                    : ::write(stream.fd, data, left);
        if (written > 0) {
            data += written;
            left -= size_t(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        const qint64 allowed = standardStreamWaitMs - stream.waitedMs;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && allowed > 0) {
            QElapsedTimer clock;
            clock.start();
            pollfd ready{stream.fd, POLLOUT, 0};
            ::poll(&ready, 1, int(allowed));
            // At least a millisecond each time: a reader that takes a byte
            // now and then still runs the allowance out.
            stream.waitedMs += std::max<qint64>(clock.elapsed(), 1);
            continue;
        }
        giveUp(fd, &stream);
    }
    return left == 0;
}
