// The one way this program writes a file: the target is always either its old content or the
// whole new content, also after a crash or a full disk, and it stays the file the user had.
//
// write_durably:
// 1. Find the file the target names (replaced_file): a symbolic link is followed once, to the
//    end of its chain, so the link stays a link and its target gets the new content. The file's
//    permission bits are kept; a new file gets the caller's mode less the umask.
// 2. Remove what killed writers of that file left (remove_stale_save_temporaries), then create
//    the temporary beside it, with those permission bits.
// 3. The caller's `fill` writes the content into it, every write checked.
// 4. Flush it to the disk (fsync) and close it, checking both: a file that is not known to be
//    complete never replaces the old one.
// 5. Rename the temporary file over the file (atomic).
// 6. Flush the folder so that the new name itself survives a crash. A failure here is reported
//    (the file holds the new content, but it may not survive a crash); filesystems that cannot
//    flush a folder at all are no failure.
// A failure in steps 2 to 5 removes the temporary file and leaves the old file as it was: a write
// either replaced the file or left nothing behind, and its error says it failed.
//
// A file with other hard links is replaced under its name too: the other names keep the old
// content. Writing into the shared file itself would leave it, during the write, neither old nor
// new, and a crash or a disk error there would lose the drawing under every name.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

#include "engine/result.h"

namespace ivelorn {

// Writes `target` as described above; `fill` gets the open temporary file's descriptor.
// `new_file_mode` is the mode of a file that does not exist yet, before the umask. Errors: the
// first failure of `fill` as it gave it, else write_failure of the target and the system's text
// (the temporary file's name would mean nothing to the user).
Status write_durably(const std::filesystem::path& target, const std::function<Status(int fd)>& fill,
                     mode_t new_file_mode = 0666);

// The file a write to `path` replaces: the path itself, or where its chain of symbolic links
// ends (which need not exist yet; a relative link is read from the link's folder). Fails with
// the system's text when the chain loops.
Result<std::filesystem::path> replaced_file(const std::filesystem::path& path);

// "write {target}" caused by `cause`: how a failure to write the user's file reads, whichever
// step failed. Fills wrap their own write errors in it.
Error write_failure(const std::filesystem::path& target, const Error& cause);

// write(2) until every byte is out, retrying interrupted and partial writes; the system's
// message on failure.
Status write_fully(int fd, const uint8_t* data, size_t len);

// A temporary sibling that no other write shares: the target with its extension replaced by
// "ivelorn-tmp", then "-<process id>-<counter>".
std::filesystem::path save_temp_path(const std::filesystem::path& target);

// Removes the temporary siblings of `target` (save_temp_path's names) that programs left behind
// when they were killed while writing it: only those of processes that no longer run, never this
// one's nor another running program's. Each removal is logged; failures are ignored, this is
// tidying up. Returns how many were removed.
size_t remove_stale_save_temporaries(const std::filesystem::path& target);

// The same for the temporaries of every target in `folder` (the configuration folder, the
// folders of recent drawings and of the last exports).
size_t remove_stale_temporaries_in(const std::filesystem::path& folder);

}  // namespace ivelorn
