/*
 * Runs a builder on a thread of its own and waits for it, so the caller gets the answer as from a
 * plain call. The outcome holds either the reason the thread could not start or what the builder
 * answered, where a throw counts as an answer too.
 */
#include "main/context_thread.h"

#include <pthread.h>

#include <exception>

#include "base/text.h"

namespace vornel {

namespace {

struct Job {
  std::function<Result<AppContext>()> builder;
  std::optional<Result<AppContext>> built;
};

// An exception must not leave the thread (that would abort the process): it counts as a failed build.
void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    job->built.emplace(job->builder());
  } catch (const std::exception& e) {
    job->built.emplace(fail(e.what()));
  } catch (...) {
    job->built.emplace(fail("the context builder threw"));
  }
  return nullptr;
}

}  // namespace

ContextOutcome build_context_on_thread(std::function<Result<AppContext>()> builder) {
  Job job{std::move(builder), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ContextOutcome outcome;
  if (int rc = pthread_attr_setstacksize(&attr, kContextStackBytes); rc != 0) {
    pthread_attr_destroy(&attr);
    outcome.thread_error = os_error_text(rc);
    return outcome;
  }
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    outcome.thread_error = os_error_text(rc);
    return outcome;
  }
  // The job lives in this stack frame and the new thread writes to it, so the join must come
  // before the answer is read and before the frame is left.
  pthread_join(thread, nullptr);
  outcome.built = std::move(job.built);
  return outcome;
}

}  // namespace vornel
