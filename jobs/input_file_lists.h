#pragma once
// Turning a job row's input (one file, or a folder with a file mask) into the files a run processes.
// Nothing here throws (std::bad_alloc aside).
#include <string>
#include <vector>

#include "foundation/host.h"
#include "jobs/conversion_options.h"

namespace jobs {

// Appends to clnFiles the full paths of the files sMask matches, searching the subfolders when the
// item's bDoSubFolders is set, in the order found, then sorted by path without regard to letter case
// when bSort is set. A search that ends in an error keeps the files found before it only when
// bContinueFileListingOnError is set. Returns False, with "An error occured while searching for
// files: <number> : <description>" in the item's sErr (followed by " (<folder>)" when the error
// was a sub-folder's), when the search failed and clnFiles is empty; True otherwise, also when
// nothing matched. Each entry the search left out as another user's (a link or a hard-linked file
// below a shared folder) gets a line in skipped, for the run's log. With True, each sub-folder the
// search could not list (its files are missing from clnFiles) gets a line in unlisted naming it and
// the cause: a failure of the row, for the run's log. host shows the busy pointer while the search
// runs (a folder tree on a slow share can take a while) and restores it before the answer.
bool ExpandWildcardToFileList(foundation::Host& host, clsConversionOptions& coItem, const std::string& sMask,
                              std::vector<std::string>& clnFiles, bool bSort, bool bContinueFileListingOnError,
                              std::vector<std::string>& skipped, std::vector<std::string>& unlisted);

}  // namespace jobs
