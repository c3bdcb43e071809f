/*
 * Adapts the database reads behind the global DataModule1 to the TrackerSource interface and picks
 * the kind of source from the saved settings. DatabaseSource keeps no state: its methods hand each
 * request on to a free function or to the module's connection.
 */
#include "engine/TrackerSource.h"

#include "db/TrackerReads.h"
#include "db/UnitData.h"
#include "engine/BugRetrieval.h"
#include "engine/TrackerCopy.h"
#include "storage/ProgramSettings.h"

namespace {

class DatabaseSource : public TrackerSource
{
public:
    Kind Which() const override { return Kind::Database; }
    ScanTick::Loader Loader() override { return KeptTrackerLoader(); }
    // The leading :: reaches the free function; without it the call would find this method and
    // recurse.
    void LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                       std::string& summary) override
    {
        ::LookupHandler(bugId, handlerName, handlerEmail, summary);
    }
    std::map<int32_t, std::string> ReadSummaries(const std::vector<int32_t>& bugIds) override
    {
        // With no data module the result is an empty map, not an error.
        if (DataModule1 == nullptr) {
            return {};
        }
        return ReadBugSummaries(DataModule1->ZReadOnlyQuery1, bugIds);
    }
    void Interrupt() override
    {
        if (DataModule1 != nullptr) {
            DataModule1->ZConnection1.Interrupt();
        }
    }
    bool Connected() const override
    {
        return DataModule1 != nullptr && DataModule1->ZConnection1.Connected();
    }
};

} // namespace

TrackerSource::Kind ChosenTrackerSource()
{
    ProgramSettings settings;
    settings.Load();
    // Every setting but RestApi gives the database.
    return settings.Source() == TrackerSourceSetting::RestApi ? TrackerSource::Kind::RestApi
                                                              : TrackerSource::Kind::Database;
}

std::unique_ptr<TrackerSource> MakeDatabaseSource()
{
    return std::make_unique<DatabaseSource>();
}
