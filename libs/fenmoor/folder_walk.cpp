// The body of a run: one file, or the files of a folder that match a mask, optionally also in the
// folders one level below. Paths stay absolute; the process's working directory is never changed.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "slot_table.h"

namespace fenmoor {
namespace {

struct Entry {
    std::string name;
    bool folder = false;
    bool regularFile = false;
};

// Masks match as on Windows: letter case does not count, "*.*" matches every name and "[" is an
// ordinary character.
bool MaskMatches(const std::string& mask, const std::string& name) {
    if (mask == "*.*") return true;
    std::string pattern;
    pattern.reserve(mask.size() * 2);
    for (const char c : mask) {
        if (c == '[' || c == ']' || c == '\\') pattern.push_back('\\');
        pattern.push_back(c);
    }
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// The folder's entries sorted by name, so a walk visits files in a stable order. False when the
// folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<Entry>& entries) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return false;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        std::error_code kindError;
        Entry e;
        e.name = it->path().filename().string();
        e.folder = it->is_directory(kindError);
        e.regularFile = it->is_regular_file(kindError);
        entries.push_back(std::move(e));
    }
    if (ec) return false;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Any entry, folders included, matches the mask.
bool FileOrMaskExists(const std::string& folder, const std::string& mask) {
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries)) return false;
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return MaskMatches(mask, e.name); });
}

// Searches the files of one folder that match the mask. Only regular files are opened: a FIFO,
// socket, device or broken link is neither counted nor searched.
void SearchAndReplaceInFolder(SearchThreadSlot& slot, const std::string& folder, const std::string& mask) {
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries)) {
        SetResult(slot, INPUT_FILE_ERROR);
        return;
    }
    std::vector<std::string> files;
    for (const Entry& e : entries) {
        if (e.regularFile && MaskMatches(mask, e.name)) files.push_back(e.name);
    }
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        slot.lFilesInFolder = static_cast<int32_t>(std::min<std::size_t>(files.size(), INT32_MAX));
        slot.lCurrentFileIndex = 0;
    }
    for (const std::string& name : files) {
        const std::string path = folder + name;
        {
            std::lock_guard<std::mutex> guard(slot.lock);
            slot.sPath = path;
        }
        SetResult(slot, SearchAndReplaceInFile(slot, path));
        // A stop request, and equally the first file that fails, ends the walk.
        if (CheckKillRequest(slot) != 0) return;
        std::lock_guard<std::mutex> guard(slot.lock);
        ++slot.lCurrentFileIndex;
    }
}

void RunPath(SearchThreadSlot& slot) {
    std::string path;
    bool doSubFolders = false;
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        path = slot.sPath;
        doSubFolders = slot.bDoSubFolders;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        SetResult(slot, SearchAndReplaceInFile(slot, path));
        return;
    }
    // Named directly, a FIFO or device is a file that cannot be opened, never one to block on.
    if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        SetResult(slot, INPUT_FILE_ERROR);
        return;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash + 1);
    const std::string mask = path.substr(slash + 1);
    const bool found = FileOrMaskExists(folder, mask);
    if (!found && !IsFolder(folder)) {
        SetResult(slot, INPUT_FILE_ERROR);
        return;
    }
    if (!doSubFolders) {
        if (found) {
            SearchAndReplaceInFolder(slot, folder, mask);
        } else {
            SetResult(slot, INPUT_FILE_ERROR);
        }
        return;
    }
    if (found) {
        SearchAndReplaceInFolder(slot, folder, mask);
        // A failure in the folder itself must not be hidden by the subfolders that follow.
        if (CheckKillRequest(slot) != 0) return;
    }
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries)) {
        SetResult(slot, INPUT_FILE_ERROR);
        return;
    }
    // Only the folders directly below; hidden ones (".") are skipped.
    for (const Entry& e : entries) {
        if (!e.folder || e.name.front() == '.') continue;
        SearchAndReplaceInFolder(slot, folder + e.name + "/", mask);
        if (CheckKillRequest(slot) != 0) return;
    }
}

}  // namespace

void SearchThreadProc(SearchThreadSlot& slot) {
    // Nothing may escape a worker thread (it would end the process) or the synchronous call.
    try {
        if (CheckKillRequest(slot) == 0) RunPath(slot);
    } catch (const std::bad_alloc&) {
        SetResult(slot, kOutOfMemory);
    } catch (...) {
        SetResult(slot, kInternalError);
    }
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.bDone = true;
}

}  // namespace fenmoor
