// Logging facade: every line has a target (the module path) and a level. No sink is installed
// by the program, so lines reach no output; tests may install one to observe them.
#pragma once
#include <functional>
#include <string>

namespace velmorant::log {

enum class Level { Info, Warn };

using Sink = std::function<void(Level, const std::string& target, const std::string& message)>;

void set_sink(Sink sink);  // empty sink: lines are dropped
void write(Level level, const std::string& target, const std::string& message);

inline void info(const std::string& target, const std::string& message) { write(Level::Info, target, message); }
inline void warn(const std::string& target, const std::string& message) { write(Level::Warn, target, message); }

}  // namespace velmorant::log
