// A stand-in for the check of names: a folder inside a module that repeats the module's prefix.
#pragma once
