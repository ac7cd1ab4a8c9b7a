// The object that owns the tests' shared precompiled header (testpch.h); it has no code.
