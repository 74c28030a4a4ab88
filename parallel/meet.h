// The working folder that the front and the back of reachmatch-parallel
// share: the fifos between them, the chunk files and a few small files.
#pragma once

#include <cstddef>

// Puts DIR/name into path.
void path_in(char *path, size_t size, const char *dir, const char *name);

// Makes the folder dir (mode 0700) and its fifos `head` and `acks`, unless
// the other tool has made them first: both start at once and either may be
// first. false, with errno set, when they cannot be made, or when dir is
// there but is not a private folder of this user.
bool make_meeting(const char *dir);
