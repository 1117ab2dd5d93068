#include "host/host_schema.h"

namespace host {

// clang-format off
const std::array<HostTableDdl, 33> kHostTables = {{
    // System variables; "DataBase_Version" names the database edition.
    {"sys_t_system", R"sql(
create table sys_t_system (
    sys_var_id varchar(40) not null,
    sys_var_value varchar(255) null,
    primary key (sys_var_id)
)
)sql"},
    // Rights per operator and function: one "1"/"0" character per right.
    {"sa_t_oper_grant", R"sql(
create table sa_t_oper_grant (
    oper_id varchar(10) not null,
    func_id varchar(40) not null,
    grant_string varchar(20) null,
    primary key (oper_id, func_id)
)
)sql"},
    // Operators and roles (oper_type '角色'); other1 names a fallback operator.
    {"sa_t_operator_i", R"sql(
create table sa_t_operator_i (
    oper_id varchar(10) not null,
    oper_name varchar(20) null,
    oper_type varchar(10) null,
    oper_pw varchar(200) null,
    other1 varchar(10) null,
    primary key (oper_id)
)
)sql"},
    // Document types by the first two characters of a document number.
    {"sys_t_sheet_no", R"sql(
create table sys_t_sheet_no (
    sheet_id varchar(10) not null,
    w_code varchar(60) null,
    parm varchar(100) null,
    print_line int null,
    primary key (sheet_id)
)
)sql"},
    // The host's column layout rows, laid out like the module's own.
    {"sys_t_sheet_detail_info", R"sql(
create table sys_t_sheet_detail_info (
    main_name varchar(40) not null,
    template_name varchar(40) not null,
    dw_name varchar(40) not null,
    title_label varchar(40) not null,
    column_code varchar(50) not null,
    head_name varchar(40) null,
    head_code varchar(50) not null,
    print_flag char(1) not null default ('1'),
    display_flag char(1) not null default ('1'),
    order_no numeric(2,0) not null,
    masterdetail_flag char(1) not null default ('0'),
    modify_flag char(1) not null default ('0'),
    type_flag char(1) not null default ('1'),
    x varchar(10) null,
    y varchar(10) null,
    width varchar(10) null,
    height varchar(10) null,
    color varchar(10) null,
    font varchar(20) null,
    fontsize varchar(3) null,
    other_property varchar(1024) null,
    oper_id char(4) not null,
    primary key (main_name, template_name, dw_name, column_code, type_flag, oper_id)
)
)sql"},
    // Title, footer, logo and header-height rows of report templates.
    {"sys_t_sheet_master_info", R"sql(
create table sys_t_sheet_master_info (
    main_name varchar(40) not null,
    template_name varchar(40) not null,
    title_code varchar(40) not null,
    title_text varchar(255) null,
    other_property varchar(1024) null,
    print_flag char(1) not null default ('1'),
    display_flag char(1) not null default ('1'),
    footermemo varchar(255) null,
    primary key (main_name, template_name, title_code)
)
)sql"},
    // The store's own company data.
    {"sys_t_customer_i", R"sql(
create table sys_t_customer_i (
    name varchar(60) not null,
    address varchar(100) null,
    zip varchar(20) null,
    tel varchar(40) null,
    primary key (name)
)
)sql"},
    // Supplier check sheets; other3 holds the print count as digits.
    {"rp_t_check_supsheet_master", R"sql(
create table rp_t_check_supsheet_master (
    sheet_no varchar(20) not null,
    other3 varchar(30) null,
    primary key (sheet_no)
)
)sql"},
    // Payments and receipts by voucher.
    {"rp_t_accout_payrec_flow", R"sql(
create table rp_t_accout_payrec_flow (
    voucher_no varchar(20) not null,
    sheet_amount numeric(16,4) null,
    paid_amount numeric(16,4) null,
    disc_amt numeric(16,4) null,
    primary key (voucher_no)
)
)sql"},
    // Stock in-and-out document heads.
    {"ic_t_inout_store_master", R"sql(
create table ic_t_inout_store_master (
    sheet_no varchar(14) not null,
    trans_no varchar(4) null,
    approve_flag char(1) null default ('0'),
    supcust_no varchar(20) null,
    supcust_id int null,
    oper_id varchar(10) null,
    oper_date datetime null,
    branch_no varchar(10) null,
    d_branch_no varchar(10) null,
    print_times int null,
    primary key (sheet_no)
)
)sql"},
    // Stock document lines. valid_date exists only here: the import names it without a table.
    {"ic_t_inout_store_detail", R"sql(
create table ic_t_inout_store_detail (
    sheet_no varchar(14) not null,
    item_no varchar(20) null,
    item_id int null,
    batch_no varchar(20) null,
    unit_no varchar(8) null,
    valid_date datetime null,
    in_qty numeric(14,4) null,
    total_qty numeric(14,4) null,
    valid_price numeric(14,4) null,
    sub_amount numeric(14,4) null,
    outwork_date datetime null,
    producte_date datetime null
)
)sql"},
    // Goods; item_subno is the code the ledger keeps goods under.
    {"bi_t_item_info", R"sql(
create table bi_t_item_info (
    item_no varchar(20) not null,
    item_id int null,
    item_subno varchar(15) null,
    item_name varchar(40) null,
    item_subname varchar(40) null,
    item_size varchar(20) null,
    item_clsno varchar(12) null,
    unit_no varchar(20) null,
    sup_no varchar(20) null,
    product_area varchar(30) null,
    valid_days int null,
    item_brand varchar(20) null,
    item_brandname varchar(40) null,
    primary key (item_no)
)
)sql"},
    // Goods of the advanced edition, by internal id, and their extension.
    {"bi_t_item_i", R"sql(
create table bi_t_item_i (
    item_id int not null,
    item_subno varchar(15) null,
    item_name varchar(40) null,
    item_size varchar(20) null,
    unit_no varchar(20) null,
    product_area varchar(30) null,
    sup_id int null,
    item_clsid int null,
    primary key (item_id)
)
)sql"},
    {"bi_t_item_e", R"sql(
create table bi_t_item_e (
    item_id int not null,
    valid_days int null,
    primary key (item_id)
)
)sql"},
    // Goods classes, brands and product names (item_flag '0', '1', '2').
    {"bi_t_item_cls", R"sql(
create table bi_t_item_cls (
    item_clsno varchar(12) not null,
    item_clsid int null,
    item_clsname varchar(20) null,
    item_flag char(1) null default ('0'),
    display_flag char(1) null default ('1'),
    primary key (item_clsno)
)
)sql"},
    // Suppliers and customers.
    {"bi_t_supcust_info", R"sql(
create table bi_t_supcust_info (
    supcust_no varchar(20) not null,
    supcust_id int null,
    sup_name varchar(50) null,
    supcust_name varchar(50) null,
    sup_man varchar(20) null,
    sup_addr varchar(80) null,
    zip varchar(50) null,
    sup_tel varchar(50) null,
    sup_tel1 varchar(30) null,
    mobile_phone varchar(30) null,
    sup_fax varchar(50) null,
    sup_email varchar(50) null,
    region_no varchar(10) null,
    sup_type varchar(10) null,
    primary key (supcust_no)
)
)sql"},
    {"bi_t_branch_info", R"sql(
create table bi_t_branch_info (
    branch_no varchar(10) not null,
    branch_name varchar(40) null,
    primary key (branch_no)
)
)sql"},
    {"bi_t_currency_info", R"sql(
create table bi_t_currency_info (
    coin_no varchar(10) not null,
    coin_name varchar(20) null,
    primary key (coin_no)
)
)sql"},
    {"bi_t_region_info", R"sql(
create table bi_t_region_info (
    region_no varchar(10) not null,
    region_name varchar(40) null,
    primary key (region_no)
)
)sql"},
    {"bi_t_unit_info", R"sql(
create table bi_t_unit_info (
    unit_name varchar(20) not null,
    primary key (unit_name)
)
)sql"},
    {"sys_t_trans_code", R"sql(
create table sys_t_trans_code (
    trans_name varchar(10) not null,
    transname varchar(40) null,
    primary key (trans_name)
)
)sql"},
    {"pos_t_cashier", R"sql(
create table pos_t_cashier (
    cashier_id varchar(10) not null,
    cashier_name varchar(20) null,
    primary key (cashier_id)
)
)sql"},
    // Business tables that are only counted before a master record is deleted.
    {"co_t_order_main", R"sql(
create table co_t_order_main (
    branch_no varchar(10) null,
    coin_code varchar(10) null,
    sup_no varchar(20) null
)
)sql"},
    {"co_t_order_child", R"sql(
create table co_t_order_child (
    item_no varchar(20) null
)
)sql"},
    {"sm_t_salesheet", R"sql(
create table sm_t_salesheet (
    branch_no varchar(10) null,
    coin_no varchar(10) null,
    pay_way varchar(10) null,
    cust_no varchar(20) null
)
)sql"},
    {"sm_t_salesheet_detail", R"sql(
create table sm_t_salesheet_detail (
    item_no varchar(20) null
)
)sql"},
    {"ic_t_check_detail", R"sql(
create table ic_t_check_detail (
    item_no varchar(20) null
)
)sql"},
    {"pos_t_daysum", R"sql(
create table pos_t_daysum (
    item_no varchar(20) null
)
)sql"},
    {"pos_t_payflow", R"sql(
create table pos_t_payflow (
    pay_way varchar(10) null,
    vip_no varchar(20) null
)
)sql"},
    {"pos_t_spec_price", R"sql(
create table pos_t_spec_price (
    item_no varchar(20) null
)
)sql"},
    {"pos_t_vip_info", R"sql(
create table pos_t_vip_info (
    card_id varchar(20) not null,
    card_type varchar(10) null,
    card_sbalance varchar(100) null,
    primary key (card_id)
)
)sql"},
    {"ac_t_supjxc_flow", R"sql(
create table ac_t_supjxc_flow (
    item_no varchar(20) null
)
)sql"},
    {"pm_t_price_flow_detial", R"sql(
create table pm_t_price_flow_detial (
    item_no varchar(20) null
)
)sql"},
}};
// clang-format on

}  // namespace host
