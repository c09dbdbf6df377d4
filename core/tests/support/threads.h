// The threads of this process as Linux names them (/proc/self/task/*/comm).
#pragma once

#include <string>
#include <vector>

namespace velmorant::test {

std::vector<std::string> thread_names();
size_t threads_named(const std::string& name);

}  // namespace velmorant::test
