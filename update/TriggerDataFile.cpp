#include "update/TriggerDataFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// Waits for the exclusive lock, polling, until the deadline has passed.
bool lockBefore(int descriptor, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// True when the path still names the open file: a trigger script may have
// moved or removed it while this update waited for the lock.
bool pathNamesOpenFile(int descriptor, const std::string& path)
{
    struct stat opened;
    struct stat named;
    return fstat(descriptor, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

TriggerDataFile::~TriggerDataFile() { close(); }

void TriggerDataFile::close()
{
    if (descriptor >= 0) {
        ::close(descriptor); // lets go of the lock
        descriptor = -1;
    }
}

TriggerDataFile::Opening TriggerDataFile::open(const std::string& path, std::chrono::milliseconds lockWait)
{
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    for (;;) {
        // Not inherited by the trigger script: a process it leaves behind
        // must not keep the lock.
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            return Opening::Unopenable;
        }
        if (!lockBefore(descriptor, deadline)) {
            close();
            return Opening::StayedLocked;
        }
        if (pathNamesOpenFile(descriptor, path)) {
            break;
        }
        close();
    }
    // Emptied only now: truncating before the lock would cut another
    // update's data from under its script.
    if (ftruncate(descriptor, 0) != 0) {
        close();
        return Opening::Unopenable;
    }
    return Opening::Opened;
}

bool TriggerDataFile::finish()
{
    std::string_view rest = pending;
    while (!rest.empty()) {
        const ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    pending.clear();
    return true;
}
