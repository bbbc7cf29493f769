/* The floor the walk is measured against: the least a walker can do to
 * total a tree's file sizes. N threads share one stack of folders to list;
 * each lists with getdents64 and stats every entry that is not a folder with
 * fstatat relative to the open folder. No cache, no filter, no links
 * followed, no error handling beyond skipping.
 *   dirspan-floor-walk FOLDER [THREADS]   prints the total in bytes */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

static char **stack;
static size_t depth, room;
static int busy; /* threads listing a folder: the walk ends when none is and the stack is empty */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;
static int64_t total;

static void push(char *path)
{
    if (depth == room) {
        room = room ? room * 2 : 1024;
        stack = realloc(stack, room * sizeof *stack);
    }
    stack[depth++] = path;
}

static void *work(void *unused)
{
    (void)unused;
    char buf[64 * 1024];
    int64_t mine = 0;
    pthread_mutex_lock(&lock);
    for (;;) {
        while (depth == 0 && busy > 0)
            pthread_cond_wait(&more, &lock);
        if (depth == 0)
            break;
        char *path = stack[--depth];
        ++busy;
        pthread_mutex_unlock(&lock);
        int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        size_t length = strlen(path);
        long n;
        while (fd >= 0 && (n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
            for (long at = 0; at < n;) {
                struct linux_dirent64 *d = (struct linux_dirent64 *)(buf + at);
                at += d->d_reclen;
                const char *name = d->d_name;
                if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])))
                    continue;
                if (d->d_type == DT_DIR) {
                    size_t nameLength = strlen(name);
                    char *child = malloc(length + nameLength + 2);
                    memcpy(child, path, length);
                    child[length] = '/';
                    memcpy(child + length + 1, name, nameLength + 1);
                    pthread_mutex_lock(&lock);
                    push(child);
                    pthread_cond_signal(&more);
                    pthread_mutex_unlock(&lock);
                } else {
                    struct stat st;
                    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        mine += st.st_size;
                }
            }
        }
        if (fd >= 0)
            close(fd);
        free(path);
        pthread_mutex_lock(&lock);
        if (--busy == 0 && depth == 0)
            pthread_cond_broadcast(&more);
    }
    total += mine;
    pthread_mutex_unlock(&lock);
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: dirspan-floor-walk FOLDER [THREADS]\n");
        return 2;
    }
    int threads = argc > 2 ? atoi(argv[2]) : 2;
    if (threads < 1)
        threads = 1;
    push(strdup(argv[1]));
    pthread_t ids[256];
    for (int i = 0; i < threads && i < 256; ++i)
        pthread_create(&ids[i], NULL, work, NULL);
    for (int i = 0; i < threads && i < 256; ++i)
        pthread_join(ids[i], NULL);
    printf("%lld\n", (long long)total);
    return 0;
}
