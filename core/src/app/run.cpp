/*
 * Starts the program in a fixed order and ends the process with the event loop's exit code. The
 * configuration is built on a helper thread and gets its ground colour from the settings; the
 * shell then runs with the Program's handlers until its loop returns.
 */
#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_config.h"
#include "app/program.h"
#include "config/config.h"
#include "config/folder_move.h"
#include "platform/allocator.h"
#include "shell/gtk/gtk_shell.h"
#include "startup_guard/startup_guard.h"

namespace velmorant {

namespace {

struct ConfigJob {
  shell::AppConfig config;
  bool failed = false;
};

void* build_config(void* arg) {
  auto* job = static_cast<ConfigJob*>(arg);
  try {
    job->config = app_config::build();
  } catch (...) {
    // An exception leaving a thread's start function would terminate the process, so it becomes a
    // flag that is read after the join.
    job->failed = true;
  }
  return nullptr;
}

shell::AppConfig build_config_on_big_stack() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_config, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(101);
  }
  // The job lives in this stack frame, so the thread must have ended before the job is read or the
  // function returns.
  pthread_join(thread, nullptr);
  if (job.failed) {
    std::fprintf(stderr, "the generated application context panicked during creation\n");
    std::exit(101);
  }
  return std::move(job.config);
}

}  // namespace

void run() {
  platform::limit_allocator_heaps();
  shell::AppConfig config = build_config_on_big_stack();
  config::move_old_folder();
  // The settings are loaded after the folder move, so this reads what the move left in place.
  config.window.ground = app_config::ground_colour(config::load());
  startup_guard::install(config.product_name.empty() ? app_config::PRODUCT_NAME : config.product_name);
  shell::GtkShell gtk;
  Program program(gtk);
  int code = gtk.run(config, program.handlers());
  if (program.app.file_watches) program.app.file_watches->stop_all();
  // Workers may still wait on the network; the process ends without waiting for them.
  std::fflush(nullptr);
  // Skips the destructors, among them the pools' own, which join their threads. It need not flush
  // open streams either, hence the fflush before it.
  std::_Exit(code);
}

}  // namespace velmorant
