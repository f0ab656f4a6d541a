// The one way this program writes a file: the target is always either its old content or the
// whole new content, also after a crash or a full disk.
//
// write_durably:
// 1. Remove what killed writers of the same target left (remove_stale_save_temporaries), then
//    create the temporary sibling (a leftover of the same name is truncated).
// 2. The caller's `fill` writes the content into it, every write checked.
// 3. Flush it to the disk (fsync) and close it, checking both: a file that is not known to be
//    complete never replaces the old one. A failure up to here removes the half-written temporary
//    file and leaves the target as it was.
// 4. Rename the temporary file over the target (atomic). When the rename fails, the complete new
//    content stays in the temporary file or is removed, as the caller chose.
// 5. Flush the folder so that the new name itself survives a crash. A failure here is reported
//    (the target holds the new content, but it may not survive a crash); filesystems that cannot
//    flush a folder at all are no failure.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "engine/result.h"

namespace ivelorn {

enum class AfterFailedRename : uint8_t {
    KeepTemporary,    // the new content is worth more than a stray file
    RemoveTemporary,  // the caller promises to leave nothing behind
};

struct DurableWrite {
    std::filesystem::path target;
    std::filesystem::path temporary;  // a sibling of the target, so the rename stays in one folder
    mode_t mode = 0666;               // of a newly created file, before the umask
    AfterFailedRename after_failed_rename = AfterFailedRename::RemoveTemporary;
};

// Writes the file as described above; `fill` gets the open temporary file's descriptor. Errors:
// the first failure of `fill` as it gave it, else write_failure of the target and the system's
// text (the temporary file's name would mean nothing to the user).
Status write_durably(const DurableWrite& how, const std::function<Status(int fd)>& fill);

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
// folders of recent drawings).
size_t remove_stale_temporaries_in(const std::filesystem::path& folder);

}  // namespace ivelorn
