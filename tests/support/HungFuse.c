/* A FUSE file system that never answers: every request the kernel sends
 * waits for ever, as one of a dead network server's would. It prints
 * "ready" on standard output once the kernel has mounted it, and ends only
 * when killed; the kernel then fails every request still waiting with
 * ENOTCONN. Usage: dirspan-hung-fuse MOUNT-POINT (as root). */
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <stdio.h>
#include <unistd.h>

static void Never(void)
{
    for (;;)
        pause();
}

static int GetAttr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)path;
    (void)st;
    (void)fi;
    Never();
    return 0;
}

static int OpenDir(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    (void)fi;
    Never();
    return 0;
}

static int ReadDir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *fi,
                   enum fuse_readdir_flags flags)
{
    (void)path;
    (void)buf;
    (void)fill;
    (void)offset;
    (void)fi;
    (void)flags;
    Never();
    return 0;
}

static int StatFs(const char *path, struct statvfs *st)
{
    (void)path;
    (void)st;
    Never();
    return 0;
}

static void *Init(struct fuse_conn_info *conn, struct fuse_config *config)
{
    (void)conn;
    (void)config;
    printf("ready\n");
    fflush(stdout);
    return NULL;
}

static const struct fuse_operations kOperations = {
    .getattr = GetAttr,
    .statfs = StatFs,
    .opendir = OpenDir,
    .readdir = ReadDir,
    .init = Init,
};

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s MOUNT-POINT\n", argv[0]);
        return 2;
    }
    /* In the foreground, one request at a time: the first one holds the
     * rest back in the kernel's queue. */
    char *args[] = {argv[0], "-f", "-s", "-o", "fsname=dirspan-hung", argv[1], NULL};
    return fuse_main(6, args, &kOperations, NULL);
}
