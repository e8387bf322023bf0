/*
 * Opens the data file, then loads the configuration against it; an unopened source returns early,
 * with the configuration unread.
 */
#include "SourceAndConfiguration.h"

#include "FileKindWarning.h"

namespace quillon::cli {

LoadedConfiguration LoadConfigurationFor(const Argument& config, const Argument& source)
{
    LoadedConfiguration loaded;
    SourceOpening opening = OpenSource(source.path);
    if (opening.error) {
        loaded.error = std::move(opening.error);
        return loaded;
    }
    PrintFileKindWarning(source.path, opening.source.kindWarning);
    // Moved only after the warning has used it, and before the loading below, which works on
    // `loaded.source`.
    loaded.source = std::move(opening.source);
    ConfigurationLoading loading = LoadSourceConfiguration(loaded.source, config.path);
    PrintFileKindWarning(config.path, loading.kindWarning);
    loaded.error = std::move(loading.error);
    return loaded;
}

} // namespace quillon::cli
