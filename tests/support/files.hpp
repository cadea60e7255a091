// Reading files in tests: a whole file as bytes, or its lines without their line ends.
//
//   read_file(path)    the bytes of the file; throws std::runtime_error naming the file
//                      when it cannot be opened
//   lines_of(text)     the lines of a text, split at '\n' (a last line without '\n' is a
//                      line too; a text ending in '\n' gives no empty last line)
//   lines_of_file(p)   lines_of(read_file(p))
//   scratch_dir(name)  a fresh, empty folder scratch/<name> under the working directory
//                      (whatever an earlier run left there removed first)
//   csv_fields(row)    the fields of a CSV row without quoted fields, split at every
//                      comma ("a,,b," gives a, "", b, "")
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

std::string read_file(const std::filesystem::path& file);
std::vector<std::string> lines_of(const std::string& text);
std::vector<std::string> lines_of_file(const std::filesystem::path& file);
std::filesystem::path scratch_dir(const std::filesystem::path& name);
std::vector<std::string> csv_fields(const std::string& row);

}  // namespace test_support
