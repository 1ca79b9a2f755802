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

}  // namespace

bool ExpandWildcardToFileList(foundation::Host& host, clsConversionOptions& coItem, const std::string& sMask,
                              std::vector<std::string>& clnFiles, bool bSort, bool bContinueFileListingOnError,
                              std::vector<std::string>& skipped) {
    const BusyPointer busy(host);
    foundation::CFileSearch search;
    const std::int32_t result = search.BuildFileList(sMask, coItem.bDoSubFolders, bContinueFileListingOnError);
    skipped.insert(skipped.end(), search.Skipped().begin(), search.Skipped().end());
    if (result == 0 || bContinueFileListingOnError) {
        for (const foundation::CFile& file : search.Files()) clnFiles.push_back(file.Filename);
    }
    if (result != 0 && clnFiles.empty()) {
        // The system's own texts come in its language already; ours go through the translator.
        const std::string_view own = foundation::OwnErrorText(search.LastErrorNumber());
        coItem.sErr = host.Translate("An error occured while searching for files:") + " " +
                      std::to_string(search.LastErrorNumber()) + " : " +
                      (own.empty() ? search.LastErrorDescription() : host.Translate(std::string(own)));
        return false;
    }
    if (bSort) clnFiles = foundation::SortCollection(clnFiles, false);
    return true;
}

}  // namespace jobs
