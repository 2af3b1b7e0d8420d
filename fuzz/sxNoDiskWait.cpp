// Linked into each fuzzing target: the targets' files live in a temporary folder and are
// thrown away, and waiting for them to reach the disk (every save and every log line asks for
// it) would take most of the time of an input.

extern "C" int fsync(int)
{
  return 0;
}

extern "C" int fdatasync(int)
{
  return 0;
}
