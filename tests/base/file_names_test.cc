// The names of the files a run writes: made by concatenation from the data
// directory and the area's file tag, or from the configuration file's name.
#include "base/file_names.h"

#include <gtest/gtest.h>

namespace linktrail {
namespace {

TEST(FileNames, AreaFilesComeFromDataDirAndTag) {
  EXPECT_EQ(fileTag("FIDO/NET/CHAT"), "FIDO.NET.CHAT");
  EXPECT_EQ(baseFileName("C:\\FIDO\\", "FIDO.TEST"), "C:\\FIDO\\FIDO.TEST.ptb");
  EXPECT_EQ(reportFileName(".\\", "FIDO.TEST"), ".\\FIDO.TEST.pth");
  EXPECT_EQ(baseTempFileName(".\\FIDO.TEST.ptb"), ".\\FIDO.TEST.ptb.tmp");
  EXPECT_EQ(dataLockFileName("C:\\FIDO\\"), "C:\\FIDO\\LinktrailData.lock");
}

TEST(FileNames, ConfigurationFilesReplaceTheLastExtension) {
  struct Row {
    const char* program;
    const char* config;
    const char* temp;
    const char* backup;
  };
  const Row rows[] = {
      {"C:\\FIDO\\LINKTRAIL.EXE", "C:\\FIDO\\LINKTRAIL.cfg", "C:\\FIDO\\LINKTRAIL.$$$",
       "C:\\FIDO\\LINKTRAIL.bak"},
      {"/usr/local/bin/linktrail", "/usr/local/bin/linktrail.cfg", "/usr/local/bin/linktrail.$$$",
       "/usr/local/bin/linktrail.bak"},
      // A dot in a directory is no extension of the file.
      {"D:\\A.B\\TRAIL", "D:\\A.B\\TRAIL.cfg", "D:\\A.B\\TRAIL.$$$", "D:\\A.B\\TRAIL.bak"},
  };
  for (const Row& row : rows) {
    const std::string config = defaultConfigFileName(row.program);
    EXPECT_EQ(config, row.config) << row.program;
    EXPECT_EQ(configTempFileName(config), row.temp) << row.program;
    EXPECT_EQ(configBackupFileName(config), row.backup) << row.program;
  }
}

}  // namespace
}  // namespace linktrail
