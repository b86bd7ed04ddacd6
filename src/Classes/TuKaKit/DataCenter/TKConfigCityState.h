#pragma once
// The server configuration in force and the city the passenger is in. A part of the shared
// state.
#include <memory>
#include <string>

class TKConfigModel;
class TKConfigParameterModel;
class TKCityModel;

struct TKConfigCityState {
    std::shared_ptr<TKConfigModel> configModel;
    std::shared_ptr<TKConfigParameterModel> configParameterModel;
    std::string currentCity;  // empty until the first address answer
    // The configured city last matched by the current city's name.
    std::shared_ptr<TKCityModel> currentCityModel;
};
