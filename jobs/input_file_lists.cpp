#include "jobs/input_file_lists.h"

#include "foundation/file_search.h"
#include "foundation/sort_collection.h"

namespace jobs {

bool ExpandWildcardToFileList(clsConversionOptions& coItem, const std::string& sMask,
                              std::vector<std::string>& clnFiles, bool bSort, bool bContinueFileListingOnError) {
    foundation::CFileSearch search;
    const std::int32_t result = search.BuildFileList(sMask, coItem.bDoSubFolders, bContinueFileListingOnError);
    if (result == 0 || bContinueFileListingOnError) {
        for (const foundation::CFile& file : search.Files()) clnFiles.push_back(file.Filename);
    }
    if (result != 0 && clnFiles.empty()) {
        coItem.sErr = "An error occured while searching for files: " + std::to_string(search.LastErrorNumber()) +
                      " : " + search.LastErrorDescription();
        return false;
    }
    if (bSort) clnFiles = foundation::SortCollection(clnFiles, false);
    return true;
}

}  // namespace jobs
