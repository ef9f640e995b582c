// The folder the frames go to: checked before anything is made, made only
// once the plug-in is ready to render, and removed again when the run fails
// or is stopped before it holds a frame.
#ifndef QUINDO_RENDER_OUTPUT_FOLDER_H
#define QUINDO_RENDER_OUTPUT_FOLDER_H

#include <string>

namespace render {

// Whether frames can be written into `folder`: every part of it that exists
// is a folder (not a file, nor a symbolic link to nothing), the deepest one
// can be written in, every part to be made has a name its file system takes,
// and every file the run makes there has a path within the system's limit.
// False with a one-line message.
bool CheckOutputFolder(const std::string& folder, std::string* error);

// Makes a folder and the folders it lies in that are missing.  Destroyed, it
// removes those it made that are empty, innermost first: a run that fails
// before writing a frame leaves no folder behind.  A folder that existed
// before is never removed.  One at a time in a process.
class MadeFolders {
public:
    MadeFolders() = default;
    ~MadeFolders();
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;

    // False with a one-line message; the folders made up to the failure are
    // still removed.
    bool Make(const std::string& folder, std::string* error);
};

// Removes the folders the living MadeFolders made that are empty, innermost
// first; safe inside a signal handler, so that a stopped run leaves no empty
// folder either.
void RemoveMadeFolders();

}  // namespace render

#endif
