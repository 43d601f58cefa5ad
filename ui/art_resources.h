#pragma once

namespace quorvex {

// Registers the program's pictures (the resource prefix /art), once however
// often it is called; before the first picture is read.
void LoadArtResources();

}  // namespace quorvex
