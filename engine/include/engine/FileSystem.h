#pragma once
// Finding and reading resource files through search paths.

#include <optional>
#include <string>
#include <vector>

namespace engine {

class FileSystem {
public:
    static FileSystem& instance();

    // The folder relative search paths start from (the asset pack's parent, usually).
    void setRoot(const std::string& root);
    const std::string& root() const { return root_; }
    // Adds a search path (relative to the root, or absolute); "" (the root itself) is always
    // searched last.
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    void clearSearchPaths();

    // The full path of the first match, or "" when the file is nowhere.
    std::string fullPathFor(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The bytes of a file; logs "file not found: NAME" and gives nullopt when it is missing.
    std::optional<std::string> readFile(const std::string& name) const;

private:
    std::string root_ = ".";
    std::vector<std::string> searchPaths_;
};

}  // namespace engine
