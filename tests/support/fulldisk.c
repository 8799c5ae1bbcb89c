/* A disk that fills up, for the tests: loaded with LD_PRELOAD into a program
 * they run, it lets files under $ZELVARIN_TEST_FULL_DIR take only
 * $ZELVARIN_TEST_FREE_BYTES bytes in all; past them a write stores what still
 * fits and fails with ENOSPC, as on a real disk. With
 * $ZELVARIN_TEST_KILL_AT_RENAME set, the program is killed when it gives a
 * file there its name (a power cut at the worst moment). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long long used;

static int isUnder(const char *path)
{
    const char *dir = getenv("ZELVARIN_TEST_FULL_DIR");
    if (!dir || !*dir || !path)
        return 0;
    const size_t len = strlen(dir);
    return strncmp(path, dir, len) == 0 && path[len] == '/';
}

static int fdIsUnder(int fd)
{
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = 0;
    return isUnder(target);
}

/* How many of `count` bytes fit; -1 (errno ENOSPC) when none do. */
static ssize_t room(int fd, size_t count)
{
    if (count == 0 || !fdIsUnder(fd))
        return (ssize_t)count;
    const char *freeBytes = getenv("ZELVARIN_TEST_FREE_BYTES");
    const long long limit = freeBytes ? atoll(freeBytes) : 0;
    const long long before = __atomic_fetch_add(&used, (long long)count, __ATOMIC_SEQ_CST);
    long long left = limit - before;
    if (left <= 0) {
        __atomic_fetch_sub(&used, (long long)count, __ATOMIC_SEQ_CST);
        errno = ENOSPC;
        return -1;
    }
    if ((long long)count > left) {
        __atomic_fetch_sub(&used, (long long)count - left, __ATOMIC_SEQ_CST);
        return (ssize_t)left;
    }
    return (ssize_t)count;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void *buf, size_t count)
{
    const ssize_t fits = room(fd, count);
    return fits < 0 ? -1 : NEXT(write)(fd, buf, (size_t)fits);
}

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    const ssize_t fits = room(fd, count);
    return fits < 0 ? -1 : NEXT(pwrite)(fd, buf, (size_t)fits, offset);
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off_t offset)
{
    const ssize_t fits = room(fd, count);
    return fits < 0 ? -1 : NEXT(pwrite64)(fd, buf, (size_t)fits, offset);
}

ssize_t writev(int fd, const struct iovec *iov, int iovcnt)
{
    size_t total = 0;
    for (int i = 0; i < iovcnt; ++i)
        total += iov[i].iov_len;
    const ssize_t fits = room(fd, total);
    if (fits < 0)
        return -1;
    if ((size_t)fits == total)
        return NEXT(writev)(fd, iov, iovcnt);
    return NEXT(write)(fd, iov[0].iov_base, (size_t)fits < iov[0].iov_len ? (size_t)fits : iov[0].iov_len);
}

static void killIfNamed(const char *newPath)
{
    if (getenv("ZELVARIN_TEST_KILL_AT_RENAME") && isUnder(newPath))
        raise(SIGKILL);
}

int rename(const char *oldPath, const char *newPath)
{
    killIfNamed(newPath);
    return NEXT(rename)(oldPath, newPath);
}

int renameat(int oldDir, const char *oldPath, int newDir, const char *newPath)
{
    killIfNamed(newPath);
    return NEXT(renameat)(oldDir, oldPath, newDir, newPath);
}

int renameat2(int oldDir, const char *oldPath, int newDir, const char *newPath, unsigned int flags)
{
    killIfNamed(newPath);
    return NEXT(renameat2)(oldDir, oldPath, newDir, newPath, flags);
}

int linkat(int oldDir, const char *oldPath, int newDir, const char *newPath, int flags)
{
    killIfNamed(newPath); /* a file made without a name gets one here */
    return NEXT(linkat)(oldDir, oldPath, newDir, newPath, flags);
}
