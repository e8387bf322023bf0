#include "SourceAndConfiguration.h"

#include "FileKind.h"
#include "FileKindWarning.h"

namespace quillon::cli {

LoadedConfiguration LoadConfigurationFor(const Argument& config, const Argument& source)
{
    LoadedConfiguration loaded;
    DataFileHeaderResult header = ReadDataFileHeader(source.path);
    if (header.error) {
        loaded.error = std::move(header.error);
        return loaded;
    }
    WarnAboutFileKind(source.path, kDataFileHeaderLines);
    loaded.header = std::move(header.header);
    loaded.configuration = LoadConfiguration(config.path, loaded.header.table);
    WarnAboutFileKind(config.path, kConfigurationHeaderLines);
    if (loaded.configuration.error)
        loaded.error = loaded.configuration.error;
    return loaded;
}

} // namespace quillon::cli
