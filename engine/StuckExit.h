#pragma once

// Ends the program at once, with status, when walk workers are stuck in a
// file system that does not answer (TWalkPool::StuckWorkers): nothing waits
// for them, neither the exit's destructors nor anything they would free
// under the workers' feet. Every descriptor is closed first, so that a pipe
// or a terminal reading the program's output sees its end although the
// kernel keeps the process (a zombie) until it lets the stuck thread go.
// Returns when no worker is stuck.
void ExitIfWorkersStuck(int status) noexcept;
