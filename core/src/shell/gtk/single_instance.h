// The single-instance guard: the first process listens on an abstract Unix socket named after the
// application, its user and the display; a later launch hands its arguments and folder over and exits 0.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmorant::shell::gtk {

class SingleInstance {
 public:
  using Handover = std::function<void(std::vector<std::string> args, std::string cwd)>;

  // Hands over to a running instance and ends this process with code 0 if there is one;
  // otherwise starts listening (the handover callback runs on the GLib main context).
  static SingleInstance* claim(const std::string& identifier, Handover on_handover);

 private:
  SingleInstance(int fd, Handover h) : fd_(fd), handover_(std::move(h)) {}
  static int on_readable(int fd, unsigned condition, void* self);
  int fd_;
  Handover handover_;
};

}  // namespace velmorant::shell::gtk
