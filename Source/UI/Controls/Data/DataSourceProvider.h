// DataSourceProvider: an element that produces data for bindings. A Binding whose source is a
// provider binds to the provider's data instead of the provider itself.
#pragma once

#include "ObjectModel/Elements/Element.h"

class DataSourceProvider : public N::Element {
public:
    explicit DataSourceProvider(const N::PropertyType* type);
    ~DataSourceProvider() override;

    // Refreshes and returns the data (not counted), or null when there is none yet.
    N::Property* GetData();
    // Makes the data; true when the provider has data afterwards.
    virtual bool Refresh() = 0;

protected:
    // Replaces the data, taking over the reference.
    void SetData(N::Property* data);
    N::Property* GetCurrentData() const { return m_data; }

private:
    N::Property* m_data = nullptr; // counted
};

N::PropertyType* GetDataSourceProviderType(); // "DataSourceProvider", creates nothing by name
