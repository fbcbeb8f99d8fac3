// Whole files as byte strings, for the tests that make or check them.
#pragma once

#include <string>

std::string read_file(const std::string &path); // empty when it cannot be read
void write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);
