#include "jobs/input_file_lists.h"

#include "foundation/file_search.h"
#include "foundation/sort_collection.h"
#include "foundation/utilities.h"

namespace jobs {

namespace {

// The busy pointer for the life of the object.
class BusyPointer {
public:
    explicit BusyPointer(foundation::Host& host) : host_(host) { host_.ShowBusyPointer(true); }
    ~BusyPointer() { host_.ShowBusyPointer(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    foundation::Host& host_;
};

// The search's last error for a person: the system's own texts come in its language already; ours
// (the fixed texts of the numbers users meet most, the search's refusals) go through the translator.
std::string ErrorDescription(foundation::Host& host, const foundation::CFileSearch& search) {
    const std::string& description = search.LastErrorDescription();
    if (!search.LastErrorIsOwnText()) return description;
    const std::string_view own = foundation::OwnErrorText(search.LastErrorNumber());
    return own == description ? host.Translate(std::string(own)) : host.Translate(description);
}

}  // namespace

bool ExpandWildcardToFileList(foundation::Host& host, clsConversionOptions& coItem, const std::string& sMask,
                              std::vector<std::string>& clnFiles, bool bSort, bool bContinueFileListingOnError,
                              std::vector<std::string>& skipped, std::vector<std::string>& unlisted) {
    const BusyPointer busy(host);
    foundation::CFileSearch search;
    const std::int32_t result = search.BuildFileList(sMask, coItem.bDoSubFolders, bContinueFileListingOnError);
    skipped.insert(skipped.end(), search.Skipped().begin(), search.Skipped().end());
    if (result == 0 || bContinueFileListingOnError) {
        for (const foundation::CFile& file : search.Files()) clnFiles.push_back(file.Filename);
    }
    if (result != 0 && clnFiles.empty()) {
        // The input names the start folder already; a folder below it is named here.
        const std::string folder = search.LastErrorFolder().empty() ? "" : " (" + search.LastErrorFolder() + ")";
        coItem.sErr = host.Translate("An error occured while searching for files:") + " " +
                      std::to_string(search.LastErrorNumber()) + " : " + ErrorDescription(host, search) + folder;
        return false;
    }
    // The run goes on without the files of the folders the search could not list, and says so.
    unlisted.insert(unlisted.end(), search.Unlisted().begin(), search.Unlisted().end());
    if (bSort) clnFiles = foundation::SortCollection(clnFiles, false);
    return true;
}

}  // namespace jobs
