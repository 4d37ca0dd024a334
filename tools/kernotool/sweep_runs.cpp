// The sweep's runs. Each worker is a forked copy of the tool with the
// definition already read; it trains its share of the runs and writes
// fixed-size records to its pipe, which the parent reads as they arrive from
// every pipe at once (a pipe read in turn would block its writer once full).
// Windows has no fork: there the tool trains the runs one after another.
#include "sweep.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/generator.h"
#include "engine/network_state.h"
#include "engine/starting_weights.h"

namespace kerno::tool {

seed_run train_from_seed(int seed, float rate, float momentum_value, const stop_rule &rule) {
    learn_rate = rate;
    momentum = momentum_value;
    std::memset(old_weight_diff, 0, sizeof old_weight_diff);
    seed_generator(static_cast<unsigned>(seed));
    draw_initial_weights();
    const int completed_at = train_with(rule, nullptr);
    return seed_run{seed, 0, completed_at, error};
}

// Runs are numbered cell by cell, each cell's seeds in turn, and a worker
// takes every jobs-th: cells in turn for each seed would leave a worker all
// the slow cells of a row; this order deals every cell's seeds round the
// workers alike.
seed_run run_of_plan(const sweep_plan &plan, int k) {
    const int cell = k / plan.seeds();
    const int seed = plan.first_seed + k % plan.seeds();
    const auto rates = static_cast<int>(plan.rates.size());
    seed_run run = train_from_seed(seed, plan.rates[static_cast<std::size_t>(cell % rates)],
                                   plan.momenta[static_cast<std::size_t>(cell / rates)], plan.rule);
    run.cell = cell;
    return run;
}

namespace {

void in_plan_order(std::vector<seed_run> &runs) {
    std::sort(runs.begin(), runs.end(), [](const seed_run &a, const seed_run &b) {
        return a.cell != b.cell ? a.cell < b.cell : a.seed < b.seed;
    });
}

} // namespace

std::function<void(int)> terminal_progress(int total) {
#ifdef _WIN32
    (void)total;
    return nullptr;
#else
    if (::isatty(2) == 0) {
        return nullptr;
    }
    using clock = std::chrono::steady_clock;
    const clock::time_point started = clock::now();
    auto last_drawn = std::make_shared<clock::time_point>(started);
    return [=](int done) {
        const clock::time_point now = clock::now();
        if (done == total) {
            if (*last_drawn != started) {
                std::fputs("\r                                        \r", stderr);
            }
            return;
        }
        if (now - started < std::chrono::seconds(1) ||
            now - *last_drawn < std::chrono::milliseconds(100)) {
            return;
        }
        *last_drawn = now;
        std::fprintf(stderr, "\rsweep: %d of %d runs", done, total);
        std::fflush(stderr);
    };
#endif
}

#ifdef _WIN32
int worker_processes_available() {
    return 1;
}

bool sweep_runs(const sweep_plan &plan, int /*jobs*/, const std::function<void(int)> &progress,
                std::vector<seed_run> &runs) {
    runs.clear();
    const int total = plan.cells() * plan.seeds();
    for (int k = 0; k < total; ++k) {
        runs.push_back(run_of_plan(plan, k));
        if (progress) {
            progress(k + 1);
        }
    }
    in_plan_order(runs);
    learn_rate = program_learn_rate;
    momentum = program_momentum;
    return true;
}

bool gather_records(const std::vector<int> & /*descriptors*/, std::size_t /*record_size*/,
                    const std::function<void(const char *)> & /*record*/,
                    const std::function<bool()> & /*interrupted*/) {
    return false;
}
#else
namespace {

volatile std::sig_atomic_t stop_signal = 0;

void note_stop_signal(int signal_number) {
    stop_signal = signal_number;
}

bool write_all(int descriptor, const void *data, std::size_t size) {
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// SIGTERM and SIGINT noted, not fatal, while workers run: the parent ends
// them first. No SA_RESTART, so that a wait in poll returns at once.
struct stop_signals {
    struct sigaction old_term {
    }, old_int{};
    stop_signals() {
        stop_signal = 0;
        struct sigaction noted {};
        noted.sa_handler = note_stop_signal;
        sigemptyset(&noted.sa_mask);
        ::sigaction(SIGTERM, &noted, &old_term);
        // A SIGINT ignored from the start (a background job) stays ignored.
        ::sigaction(SIGINT, nullptr, &old_int);
        if (old_int.sa_handler != SIG_IGN) {
            ::sigaction(SIGINT, &noted, nullptr);
        }
    }
    ~stop_signals() { restore(); }
    void restore() {
        ::sigaction(SIGTERM, &old_term, nullptr);
        ::sigaction(SIGINT, &old_int, nullptr);
    }
};

} // namespace

int worker_processes_available() {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

bool gather_records(const std::vector<int> &descriptors, std::size_t record_size,
                    const std::function<void(const char *)> &record,
                    const std::function<bool()> &interrupted) {
    std::vector<pollfd> open;
    for (int descriptor : descriptors) {
        open.push_back(pollfd{descriptor, POLLIN, 0});
    }
    std::vector<std::string> partial(open.size());
    bool whole = true;
    char buffer[65536];
    while (!open.empty()) {
        if (interrupted && interrupted()) {
            return false;
        }
        // A tenth of a second at most, so that a signal between the check
        // above and the wait is seen soon.
        const int ready = ::poll(open.data(), open.size(), 100);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        for (std::size_t k = 0; ready > 0 && k < open.size();) {
            if (open[k].revents == 0) {
                ++k;
                continue;
            }
            const ssize_t got = ::read(open[k].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                ++k;
                continue;
            }
            if (got > 0) {
                std::string &kept = partial[k];
                kept.append(buffer, static_cast<std::size_t>(got));
                std::size_t used = 0;
                for (; kept.size() - used >= record_size; used += record_size) {
                    record(kept.data() + used);
                }
                kept.erase(0, used);
                ++k;
                continue;
            }
            // The end (or a failed read): this writer is done.
            whole = whole && got == 0 && partial[k].empty();
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
            partial.erase(partial.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    return whole;
}

bool sweep_runs(const sweep_plan &plan, int jobs, const std::function<void(int)> &progress,
                std::vector<seed_run> &runs) {
    const int total = plan.cells() * plan.seeds();
    jobs = std::max(1, std::min(jobs, total));
    stop_signals signals;
    std::vector<int> pipes;
    std::vector<pid_t> workers;
    bool started = true;
    for (int job = 0; job < jobs && started; ++job) {
        int ends[2];
        if (::pipe(ends) != 0) {
            started = false;
            break;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            started = false;
            break;
        }
        if (pid == 0) { // the worker: its share of the runs, then out
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            // Earlier workers' pipes are theirs alone: held open here, a
            // pipe would keep its writer going after the parent had gone.
            for (int earlier : pipes) {
                ::close(earlier);
            }
            ::close(ends[0]);
            bool sent = true;
            for (int k = job; k < total && sent && stop_signal == 0; k += jobs) {
                const seed_run run = run_of_plan(plan, k);
                sent = write_all(ends[1], &run, sizeof run);
            }
            ::_exit(sent ? 0 : 1);
        }
        ::close(ends[1]);
        pipes.push_back(ends[0]);
        workers.push_back(pid);
    }
    runs.clear();
    const bool gathered = started && gather_records(
                                         pipes, sizeof(seed_run),
                                         [&](const char *bytes) {
                                             seed_run run{};
                                             std::memcpy(&run, bytes, sizeof run);
                                             runs.push_back(run);
                                             if (progress) {
                                                 progress(static_cast<int>(runs.size()));
                                             }
                                         },
                                         [] { return stop_signal != 0; });
    if (!gathered || stop_signal != 0) {
        for (pid_t pid : workers) {
            ::kill(pid, SIGTERM);
        }
    }
    for (int descriptor : pipes) {
        ::close(descriptor);
    }
    bool all_well = gathered;
    for (pid_t pid : workers) {
        int status = 0;
        pid_t waited = -1;
        do {
            waited = ::waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        all_well = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all_well;
    }
    if (stop_signal != 0) { // every worker ended and reaped: now the tool
        const int signal_number = stop_signal;
        signals.restore();
        std::raise(signal_number);
    }
    in_plan_order(runs);
    return all_well && static_cast<int>(runs.size()) == total;
}
#endif

} // namespace kerno::tool
