#pragma once
// The reservation being made or followed: start and destination, city, tip, departure and the
// state of the wait.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class TKPreOrderModel {
public:
    const std::optional<std::string>& from() const { return from_; }
    void setFrom(std::optional<std::string> v) { from_ = std::move(v); }
    const std::optional<std::string>& fromAddress() const { return fromAddress_; }
    void setFromAddress(std::optional<std::string> v) { fromAddress_ = std::move(v); }
    const std::optional<std::string>& to() const { return to_; }
    void setTo(std::optional<std::string> v) { to_ = std::move(v); }
    const std::optional<std::string>& toAddress() const { return toAddress_; }
    void setToAddress(std::optional<std::string> v) { toAddress_ = std::move(v); }
    const std::optional<std::string>& cityName() const { return cityName_; }
    void setCityName(std::optional<std::string> v) { cityName_ = std::move(v); }
    // ID of the city of the reservation.
    std::int32_t cityIdx() const { return cityIdx_; }
    void setCityIdx(std::int32_t v) { cityIdx_ = v; }
    std::int32_t tip() const { return tip_; }
    void setTip(std::int32_t v) { tip_ = v; }
    // Departure, "yyyy-MM-dd HH:mm:ss".
    const std::optional<std::string>& time() const { return time_; }
    void setTime(std::optional<std::string> v) { time_ = std::move(v); }
    // The departure as shown to the passenger.
    const std::optional<std::string>& timeCon() const { return timeCon_; }
    void setTimeCon(std::optional<std::string> v) { timeCon_ = std::move(v); }
    // Coordinates of start (f) and destination (t), written with "%f".
    const std::optional<std::string>& latf() const { return latf_; }
    void setLatf(std::optional<std::string> v) { latf_ = std::move(v); }
    const std::optional<std::string>& lngf() const { return lngf_; }
    void setLngf(std::optional<std::string> v) { lngf_ = std::move(v); }
    const std::optional<std::string>& latt() const { return latt_; }
    void setLatt(std::optional<std::string> v) { latt_ = std::move(v); }
    const std::optional<std::string>& lngt() const { return lngt_; }
    void setLngt(std::optional<std::string> v) { lngt_ = std::move(v); }
    // 1 a driver has taken the reservation, 3 the passenger is on board.
    std::int32_t waitstatus() const { return waitstatus_; }
    void setWaitstatus(std::int32_t v) { waitstatus_ = v; }
    const std::optional<std::string>& oid() const { return oid_; }
    void setOid(std::optional<std::string> v) { oid_ = std::move(v); }

private:
    std::optional<std::string> from_, fromAddress_, to_, toAddress_, cityName_;
    std::int32_t cityIdx_ = 0;
    std::int32_t tip_ = 0;
    std::optional<std::string> time_, timeCon_, latf_, lngf_, latt_, lngt_;
    std::int32_t waitstatus_ = 0;
    std::optional<std::string> oid_;
};
