#include "UI/Controls/Data/DataSourceProvider.h"

namespace {

class DataSourceProviderTypeImpl : public N::ElementTypeImpl {
public:
    DataSourceProviderTypeImpl() : ElementTypeImpl(UString("DataSourceProvider"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

} // namespace

DataSourceProvider::DataSourceProvider(const N::PropertyType* type) : N::Element(type) { }

DataSourceProvider::~DataSourceProvider()
{
    if (m_data)
        m_data->Release();
}

N::Property* DataSourceProvider::GetData() { return Refresh() ? m_data : nullptr; }

void DataSourceProvider::SetData(N::Property* data)
{
    if (m_data)
        m_data->Release();
    m_data = data;
}

N::PropertyType* GetDataSourceProviderType()
{
    static N::PropertyType* type = new DataSourceProviderTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDataSourceProviderType(), true);
}
