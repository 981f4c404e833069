#pragma once

// The extended attributes a replaced file keeps: its POSIX ACL
// (system.posix_acl_access) and its user.* and security.* attributes.
namespace fileAttributes {

// Copies them from the file open at from (O_PATH, read through /proc) to the
// file open at to. The others are best effort, as where the file system
// cannot hold them; false when the ACL was there and could not be copied,
// since the mode alone would then let in more than the ACL did.
bool copy(int from, int to);

}  // namespace fileAttributes
