#pragma once

#include <cstdint>
#include <functional>

// One process-wide pool of worker threads for work that splits into independent parts (bands
// of a picture's rows or columns). The workers start on the first job that needs them and stay
// until the process ends; a later job needing more threads adds workers, none is ever stopped
// early.
//
// The thread that submits a job works on it too and can finish it alone: a job never waits
// for a free worker, so jobs submitted from several threads at once (or while every worker is
// busy with another job) cannot deadlock. A job submitted from inside a part of another job
// runs inline, every part on that thread. A submitter returns only after every part of its job has
// finished, so no work is left running on data the caller frees afterwards.

// Threads a job uses, the submitter included; 1 runs every part on the submitter.
int ThreadCount();
// 0 restores the default: one thread per processor this process may run on. Tests and
// benchmarks may ask for more threads than processors.
void SetThreadCount(int count);
// Processors this process may run on.
int ProcessorCount();

// Runs task(i) once for every i in [0, count) on up to ThreadCount() threads and returns when
// all have finished. When a task throws, parts not yet started are skipped, and the first
// exception is rethrown here once every started part has finished.
void ParallelFor(int count, const std::function<void(int)>& task);

// Splits [0, total) into at most `parts` contiguous ranges of at least minSize items (all of
// them when total <= minSize) and runs band(begin, end) for each through ParallelFor.
// The ranges depend only on the arguments, never on which thread runs them.
void ParallelBands(int64_t total, int parts, int64_t minSize,
                   const std::function<void(int64_t begin, int64_t end)>& band);
