// The settings folder's move, once, from where earlier versions kept it (config::old_config_dir)
// to where it belongs (config::config_dir).
#pragma once

namespace velmorant::config {

// Run at start, before anything reads the settings. Moves the folder at the old place to the new
// one when nothing stands there yet: renamed, or, onto another file system, copied whole under a
// temporary name, put in place and then removed at the old place; a link at the old place moves as
// a link to the same folder. Relative links inside the folder that lead out of it are first made
// absolute, so that they lead to the same files from the new place. Whatever cannot be done is
// logged and leaves the folder where it is: nothing is lost. The folders that held it are removed
// when that leaves them empty. With a folder at both places both are left; the new one is used.
void move_old_folder();

}  // namespace velmorant::config
