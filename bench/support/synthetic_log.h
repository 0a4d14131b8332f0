// Realistic synthetic logs shared by tests and benchmarks.
#pragma once
