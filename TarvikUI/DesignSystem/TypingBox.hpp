#pragma once

#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

// A box that is all a place to type, as it looks: a click anywhere in `shape` off the controls
// inside it puts the keyboard focus in its text field, the one given `.focused(focus)`. Without it
// a click in the box's margins, or under a short text in a tall box, does nothing.
tarvik::views::View tarvikTypingBox(tarvik::views::View box, const tarvik::views::Shape& shape,
                                    tarvik::views::Binding<bool> focus);
