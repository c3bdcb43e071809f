/*
 * Gives tests a throwaway directory and whole-file binary reads and writes. TempFolder makes the
 * directory in its constructor and deletes it in its destructor; ReadBytes and WriteBytes take
 * paths such as those its operator/ builds.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh folder under /tmp, removed with everything in it when the object goes.
// With `enter`, it is also the current directory until then (tests run in parallel).
class TempFolder
{
public:
    explicit TempFolder(bool enter = false)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tagwise-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = name.data();
        if (enter) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempFolder()
    {
        // The error_code overloads report a failure instead of throwing, which in a destructor
        // would end the program.
        std::error_code ignored;
        // previous_ is empty unless the folder was entered; the process steps out before the
        // folder is deleted.
        if (!previous_.empty()) {
            std::filesystem::current_path(previous_, ignored);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::filesystem::path previous_;
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
