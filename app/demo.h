#pragma once

namespace siren::app {

// Runs the headless engine demo; returns the exit status.
int RunDemo();

}  // namespace siren::app
