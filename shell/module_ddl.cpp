// The module's own tables as the installer creates them, in the server dialect.
#include "shell/module_ddl.h"

// clang-format off
const std::string_view kDbObjVerInfoDdl = R"sql(
create table sys_t_dbobj_verinfo
(
    obj_name varchar(80) not null,
    obj_desc varchar(80) null,
    obj_type varchar(20) null,
    obj_memo varchar(256) null,
    create_date datetime null,
    last_date datetime null,
    ver_no varchar(40) null,
    flag1 char(1) null,
    flag2 char(1) null,
    flag3 char(1) null,
    other1 varchar(40) null,
    other2 varchar(40) null,
    other3 varchar(40) null,
    num1 numeric(14,4) null,
    num2 numeric(14,4) null,
    num3 numeric(14,4) null,
    primary key (obj_name)
)
)sql";

// Nine module tables, in table-name order, each pairing the table's name with its CREATE TABLE
// text in bracketed-identifier form, with primary keys on the PRIMARY filegroup. The array's size
// must match the entry count: with fewer initialisers the spare entries would be left
// value-initialised rather than rejected, so adding a table means raising the 9. The check-record
// and purchase-detail tables number flow_id by IDENTITY, so inserts leave it to the server. The
// two sheet layout tables include oper_id in their keys, which gives each operator separate layout
// rows.
const std::array<ModuleTableDdl, 9> kModuleTableDdl = {{
    {"sp_t_factory_info", R"sql(
CREATE TABLE [sp_t_factory_info] (
    [fac_yyzz] [char] (30) NOT NULL ,
    [fac_name] [varchar] (40) NULL ,
    [fac_wsxkz] [varchar] (50) NULL ,
    [fac_scxkz] [varchar] (50) NULL ,
    [fac_addr] [varchar] (80) NULL ,
    [other1] [varchar] (30) NULL ,
    [other2] [varchar] (30) NULL ,
    [other3] [varchar] (30) NULL ,
    [other4] [varchar] (30) NULL ,
    [other5] [varchar] (30) NULL ,
    [other6] [varchar] (50) NULL ,
    [other7] [varchar] (50) NULL ,
    [other8] [varchar] (50) NULL ,
    [other9] [varchar] (50) NULL ,
    [other10] [varchar] (50) NULL ,
    [other11] [varchar] (80) NULL ,
    [other12] [varchar] (80) NULL ,
    [other13] [varchar] (80) NULL ,
    [other14] [varchar] (80) NULL ,
    [other15] [varchar] (80) NULL ,
    [other16] [varchar] (100) NULL ,
    [other17] [varchar] (100) NULL ,
    [other18] [varchar] (100) NULL ,
    [other19] [varchar] (100) NULL ,
    [other20] [varchar] (100) NULL ,
    [factory_zlrzzs] [varchar] (50) NULL ,
    CONSTRAINT [PK_sp_t_factory_info] PRIMARY KEY CLUSTERED ([fac_yyzz]) ON [PRIMARY]
) ON [PRIMARY]

)sql"},
    {"sp_t_item_info", R"sql(
CREATE TABLE [sp_t_item_info] (
    [item_no] [varchar] (15) NOT NULL ,
    [item_subno] [varchar] (15) NULL ,
    [item_name] [varchar] (40) NULL ,
    [item_size] [varchar] (20) NULL ,
    [yyzzh] [char] (30) NULL ,
    [item_class] [varchar] (30) NULL ,
    [item_brand_name] [varchar] (30) NULL ,
    [item_brand_reg] [varchar] (30) NULL ,
    [item_brand_man] [varchar] (30) NULL ,
    [item_sbzxbz] [varchar] (30) NULL ,
    [item_produce_no] [varchar] (50) NULL ,
    [item_health_no] [varchar] (50) NULL ,
    [item_green_no] [varchar] (50) NULL ,
    [item_organic_no] [varchar] (50) NULL ,
    [item_brand_china] [varchar] (50) NULL ,
    [item_brand_famous] [varchar] (50) NULL ,
    [item_status] [char] (1) NULL DEFAULT ('0') ,
    [other1] [varchar] (30) NULL ,
    [other2] [varchar] (30) NULL ,
    [other3] [varchar] (30) NULL ,
    [other4] [varchar] (30) NULL ,
    [other5] [varchar] (30) NULL ,
    [other6] [varchar] (50) NULL ,
    [other7] [varchar] (50) NULL ,
    [other8] [varchar] (50) NULL ,
    [other9] [varchar] (50) NULL ,
    [other10] [varchar] (50) NULL ,
    [other11] [varchar] (80) NULL ,
    [other12] [varchar] (80) NULL ,
    [other13] [varchar] (80) NULL ,
    [other14] [varchar] (80) NULL ,
    [other15] [varchar] (80) NULL ,
    [other16] [varchar] (100) NULL ,
    [other17] [varchar] (100) NULL ,
    [other18] [varchar] (100) NULL ,
    [other19] [varchar] (100) NULL ,
    [other20] [varchar] (100) NULL ,
    [item_product_area] [varchar] (30) NULL ,
    [item_grade] [varchar] (10) NULL ,
    [quality_day] [int] NULL DEFAULT (0) ,
    [item_unit] [char] (20) NULL ,
    [supcust_no] [char] (20) NULL ,
    [item_hgzm_no] [varchar] (50) NULL ,
    [item_jyzm_no] [varchar] (50) NULL ,
    [item_sjzm_no] [varchar] (50) NULL ,
    [item_check_report] [varchar] (50) NULL ,
    [hgzm_valid_date] [datetime] NULL ,
    [jyzm_valid_date] [datetime] NULL ,
    [sjzm_valid_date] [datetime] NULL ,
    [report_valid_date] [datetime] NULL ,
    CONSTRAINT [PK_sp_t_item_info] PRIMARY KEY CLUSTERED ([item_no]) ON [PRIMARY]
) ON [PRIMARY]

)sql"},
    {"sp_t_pic_info", R"sql(
CREATE TABLE [sp_t_pic_info] (
    [pic_type] [char] (20) NOT NULL ,
    [pic_no] [char] (30) NOT NULL ,
    [flow_id] [int] NOT NULL ,
    [save_path] [char] (100) NULL ,
    [other1] [varchar] (30) NULL ,
    [other2] [varchar] (30) NULL ,
    [other3] [varchar] (30) NULL ,
    [pic_info] [image] NULL ,
    CONSTRAINT [PK_sp_t_pic_info] PRIMARY KEY CLUSTERED ([pic_type], [pic_no], [flow_id]) ON [PRIMARY]
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]

)sql"},
    {"sp_t_supcust_info", R"sql(
CREATE TABLE [sp_t_supcust_info] (
    [supc_no] [char] (20) NOT NULL ,
    [supc_name] [char] (50) NOT NULL ,
    [supc_man] [varchar] (20) NULL ,
    [supc_yyzz] [varchar] (30) NULL ,
    [supc_addr] [varchar] (80) NULL ,
    [zip] [varchar] (50) NULL ,
    [supcust_tel] [varchar] (50) NULL ,
    [mobile] [varchar] (30) NULL ,
    [supcust_fax] [varchar] (50) NULL ,
    [supcust_email] [varchar] (50) NULL ,
    [other1] [varchar] (30) NULL ,
    [other2] [varchar] (30) NULL ,
    [other3] [varchar] (50) NULL ,
    [other4] [varchar] (50) NULL ,
    [other5] [varchar] (80) NULL ,
    [supc_wsxkz] [varchar] (50) NULL ,
    [supc_scxkz] [varchar] (50) NULL ,
    [supc_zlrzzs] [varchar] (50) NULL ,
    [supc_swdjz] [varchar] (50) NULL ,
    [yyzz_valid_date] [datetime] NULL ,
    [wsxkz_valid_date] [datetime] NULL ,
    [scxkz_valid_date] [datetime] NULL ,
    [zlrzzs_valid_date] [datetime] NULL ,
    [swdjz_valid_date] [datetime] NULL ,
    CONSTRAINT [PK_sp_t_supcust_info] PRIMARY KEY CLUSTERED ([supc_no]) ON [PRIMARY]
) ON [PRIMARY]

)sql"},
    {"sp_t_sys_operator", R"sql(
CREATE TABLE [sp_t_sys_operator] (
    [oper_id] [char] (4) NOT NULL ,
    [oper_name] [char] (10) NOT NULL ,
    [oper_pw] [char] (10) NULL ,
    [oper_status] [char] (4) NULL DEFAULT ('正常') ,
    [oper_type] [char] (4) NULL DEFAULT ('用户') ,
    [last_time] [datetime] NULL ,
    [output_rate] [numeric](3, 2) NULL ,
    [branch_no] [char] (6) NULL ,
    [data_grant] [char] (1) NULL DEFAULT ('0') ,
    [confirm_pw] [char] (10) NULL ,
    CONSTRAINT [pk_sp_t_sys_operator] PRIMARY KEY CLUSTERED ([oper_id]) ON [PRIMARY]
) ON [PRIMARY]
)sql"},
    {"sp_t_sys_sheet_detail_info", R"sql(
CREATE TABLE [sp_t_sys_sheet_detail_info] (
    [main_name] [varchar] (40) NOT NULL ,
    [template_name] [varchar] (40) NOT NULL ,
    [dw_name] [varchar] (40) NOT NULL ,
    [title_label] [varchar] (40) NOT NULL ,
    [column_code] [varchar] (50) NOT NULL ,
    [head_name] [varchar] (40) NULL ,
    [head_code] [varchar] (50) NOT NULL ,
    [print_flag] [char] (1) NOT NULL DEFAULT ('1') ,
    [display_flag] [char] (1) NOT NULL DEFAULT ('1') ,
    [order_no] [numeric](2, 0) NOT NULL ,
    [masterdetail_flag] [char] (1) NOT NULL DEFAULT ('0') ,
    [modify_flag] [char] (1) NOT NULL DEFAULT ('0') ,
    [type_flag] [char] (1) NOT NULL DEFAULT ('1') ,
    [x] [varchar] (10) NULL ,
    [y] [varchar] (10) NULL ,
    [width] [varchar] (10) NULL ,
    [height] [varchar] (10) NULL ,
    [color] [varchar] (10) NULL ,
    [font] [varchar] (20) NULL ,
    [fontsize] [varchar] (3) NULL ,
    [other_property] [varchar] (1024) NULL ,
    [oper_id] [char] (4) NOT NULL ,
    CONSTRAINT [pk_sp_t_sys_sheet_detail_info] PRIMARY KEY CLUSTERED ([main_name], [template_name], [dw_name], [column_code], [type_flag], [oper_id]) ON [PRIMARY]
) ON [PRIMARY]
)sql"},
    {"sp_t_sys_sheet_master_info", R"sql(
CREATE TABLE [sp_t_sys_sheet_master_info] (
    [main_name] [varchar] (40) NOT NULL ,
    [template_name] [varchar] (40) NOT NULL ,
    [title_desc] [varchar] (40) NOT NULL ,
    [title_code] [varchar] (40) NOT NULL ,
    [title_text] [varchar] (40) NULL ,
    [print_flag] [char] (1) NOT NULL DEFAULT ('1') ,
    [display_flag] [char] (1) NOT NULL DEFAULT ('1') ,
    [headfooter_flag] [char] (1) NOT NULL DEFAULT ('0') ,
    [type_flag] [char] (1) NOT NULL DEFAULT ('1') ,
    [other_property] [varchar] (512) NULL ,
    [oper_id] [char] (4) NOT NULL ,
    CONSTRAINT [pk_sp_t_sys_sheet_master_info] PRIMARY KEY CLUSTERED ([main_name], [template_name], [title_desc], [headfooter_flag], [type_flag], [oper_id]) ON [PRIMARY]
) ON [PRIMARY]
)sql"},
    {"sp_t_yw_check_record", R"sql(
CREATE TABLE [sp_t_yw_check_record] (
    [flow_id] [int] IDENTITY (1, 1) NOT NULL ,
    [check_date] [datetime] NOT NULL ,
    [item_no] [varchar] (15) NOT NULL ,
    [batch_no] [char] (12) NULL ,
    [check_result] [char] (20) NULL ,
    [proc_result] [varchar] (30) NULL ,
    [check_man] [char] (20) NULL ,
    [live_man] [char] (20) NULL ,
    [oper_date] [datetime] NULL DEFAULT (getdate()) ,
    [other1] [varchar] (30) NULL ,
    [other2] [varchar] (30) NULL ,
    [other3] [varchar] (30) NULL ,
    [other4] [varchar] (50) NULL ,
    [other5] [varchar] (50) NULL ,
    [other6] [varchar] (50) NULL ,
    CONSTRAINT [PK_sp_t_yw_check_record] PRIMARY KEY CLUSTERED ([flow_id]) ON [PRIMARY]
) ON [PRIMARY]
)sql"},
    {"sp_t_yw_purchase_detail", R"sql(
CREATE TABLE [sp_t_yw_purchase_detail] (
    [flow_id] [int] IDENTITY (1, 1) NOT NULL ,
    [sheet_no] [char] (14) NOT NULL ,
    [item_no] [varchar] (15) NOT NULL ,
    [item_unit] [char] (8) NULL ,
    [batch_no] [char] (20) NULL ,
    [item_qty] [numeric](14, 4) NULL DEFAULT (0) ,
    [in_price] [numeric](14, 4) NULL DEFAULT (0) ,
    [sale_price] [numeric](14, 4) NULL DEFAULT (0) ,
    [amount] [numeric](14, 4) NULL DEFAULT (0) ,
    [end_valid_date] [datetime] NULL ,
    [other1] [varchar] (30) NULL ,
    [other2] [varchar] (30) NULL ,
    [other3] [varchar] (50) NULL ,
    [other4] [varchar] (50) NULL ,
    [other5] [varchar] (80) NULL ,
    [purchase_date] [datetime] NULL ,
    [supcust_no] [char] (20) NULL ,
    [approve_flag] [char] (1) NULL DEFAULT ('0') ,
    [oper_date] [datetime] NULL ,
    [oper_id] [char] (10) NULL ,
    [produce_date] [datetime] NULL ,
    [item_hg_no] [varchar] (50) NULL ,
    [item_jyjyhg_no] [varchar] (50) NULL ,
    [item_jcbg_no] [varchar] (50) NULL ,
    [item_sjzm_no] [varchar] (50) NULL ,
    CONSTRAINT [PK_sp_t_yw_purchase_detail] PRIMARY KEY CLUSTERED ([flow_id]) ON [PRIMARY]
) ON [PRIMARY]
)sql"},
}};
// clang-format on
