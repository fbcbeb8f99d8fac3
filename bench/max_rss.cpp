// bench_max_rss COMMAND [ARGS...]: runs the command with the same standard input and
// output, then prints its peak resident set size in KiB to standard error as
// "max_rss_kib N". Answers the command's exit status.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_max_rss COMMAND [ARGS...]\n");
        return 2;
    }
    pid_t child = fork();
    if (child < 0) {
        perror("bench_max_rss: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        perror("bench_max_rss: exec");
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) < 0) {
        perror("bench_max_rss: wait4");
        return 1;
    }
    fprintf(stderr, "max_rss_kib %ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
