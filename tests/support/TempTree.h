#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A folder tree made in a temporary folder for one test and removed after.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    const std::string &Root() const { return root_; }
    std::string Path(const std::string &relative) const { return root_ + "/" + relative; }

    // Paths are relative to the root; missing parent folders are made.
    void Folder(const std::string &relative) const;
    void File(const std::string &relative, std::int64_t size) const;
    // A file of the given size whose blocks are not written.
    void SparseFile(const std::string &relative, std::int64_t size) const;
    void Link(const std::string &target, const std::string &relative) const;
    // A chain of `depth` folders named `name`, one inside the other from the
    // root, each level holding a file "f" of fileSize bytes; made relative
    // to open folders, so that it may reach past PATH_MAX. Gives the path of
    // the deepest folder.
    std::string Chain(const std::string &name, int depth, std::int64_t fileSize) const;

private:
    std::string root_;
};

// Scatters `folders` folders and `files` files of random sizes (below
// 5,000 bytes) at random places in the tree, named from `names` with a
// number added; the same seed gives the same tree. Gives the folders'
// relative paths, the root ("") first, for the caller to add its links.
std::vector<std::string> ScatterTree(const TempTree &tree, unsigned seed, int folders, int files,
                                     const std::vector<std::string> &names);

// Independent reckoning of a folder's total: every non-folder entry below it
// by its own (not followed) size, for names that match one of the
// ";"-separated patterns by fnmatch(3); "*" alone takes everything.
std::int64_t OracleTotal(const std::string &folder, const std::string &patterns = "*");

// Whether anything is at path, a link that leads nowhere too.
bool Exists(const std::string &path);

// du's own count of a folder: allocated bytes, each hard link once; -1 when
// du could not be run.
std::int64_t DuBytes(const std::string &folder);
